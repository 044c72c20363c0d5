#include "editor/lampview.h"

#include "editorfixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;

// Glass: a radial gradient from (12, 13, 13) at the centre to (6, 7, 7) at the rim, opaque.
const Rgba kGlassCentre {12, 13, 13, 255};

Rgba glassAt (double fraction)
{
	return {12. - 6. * fraction, 13. - 6. * fraction, 13. - 6. * fraction, 255.};
}

// tintColour (w, a) of the default tint (0.86, 0.92, 0.88): lround (255 ((1 - X) w + X)).
const Rgba kTint {219, 235, 224, 255};        // w = 0: 219.3, 234.6, 224.4
const Rgba kTintWhiter {239, 246, 241, 255};  // w = 0.55: 238.9, 245.8, 241.2

struct LampDrawing : ::testing::Test
{
	InitialisedController controller;
	// 601 x 601: the automatic disc is centred in pixel (300, 300) with R = 0.35 * 601 = 210.35.
	SharedPointer<LampView> lamp {makeOwned<LampView> (CRect (0, 0, 601, 601))};
	Rendering rendering {601, 601};
	const double radius = 0.35 * 601.;

	void SetUp () override { rendering.add (lamp); }

	void useController (std::int32_t mode)
	{
		lamp->setController (controller.controller.get ());
		controller->displayMode = mode;
	}
	Rgba render (double x, double y)
	{
		EXPECT_TRUE (rendering.render ());
		return rendering.pixel (x, y);
	}
};

TEST (LampDrawingGeometry, GlassFillsTheDiscAndNothingElse)
{
	// A 200 x 200 lamp at (20, 20) inside a larger area: disc centre (120, 120), R = 70.
	auto lamp = makeOwned<LampView> (CRect (20, 20, 220, 220));
	Rendering r (240, 240);
	r.add (lamp);
	ASSERT_TRUE (r.render ());
	EXPECT_TRUE (near (r.pixel (120, 120), kGlassCentre, 1.5));
	EXPECT_TRUE (near (r.pixel (183, 120), glassAt (63.5 / 70.), 1.5));
	// Opaque everywhere inside the disc: no seams between the gradient's steps.
	for (int x = 55; x <= 184; ++x)
		ASSERT_EQ (r.pixel (x, 120).a, 255.) << x;
	// Inside the view but outside the disc, and outside the view.
	for (const CPoint& p : {CPoint (25, 25), CPoint (214, 120), CPoint (10, 10), CPoint (230, 120),
	                        CPoint (120, 5)})
		EXPECT_TRUE (near (r.pixel (p.x, p.y), {0, 0, 0, 0}, 0.)) << p.x << "," << p.y;
}

TEST (LampDrawingGeometry, GlassIsTheRadialGradientAtEveryZoom)
{
	// The editor's lamp (260 x 260 at (35, 102), glass centre (130, 130), radius 118) drawn as the
	// frame draws it at each zoom. Every pixel wholly inside the disc takes the gradient's colour
	// at its centre's distance, (12, 13, 13) + ((6, 7, 7) - (12, 13, 13)) d / R, within 1 per
	// channel; every pixel wholly outside stays clear; and the second drawing, which reuses the
	// first's rendering, gives the same pixels.
	for (double zoom : {0.75, 1., 1.25})
	{
		auto lamp = makeOwned<LampView> (CRect (35, 102, 295, 362));
		lamp->setGlass (CPoint (130, 130), 118);
		Rendering r (330, 400, zoom);
		r.add (lamp);
		const double cx = (35 + 130) * zoom, cy = (102 + 130) * zoom, radius = 118 * zoom;
		for (int pass = 0; pass < 2; ++pass)
		{
			ASSERT_TRUE (r.render ());
			int inside = 0, wrong = 0;
			for (std::uint32_t y = 0; y < r.height (); ++y)
				for (std::uint32_t x = 0; x < r.width (); ++x)
				{
					const double d = std::hypot (x + 0.5 - cx, y + 0.5 - cy);
					const Rgba p = r.pixel (x, y);
					if (d <= radius - 0.75)
					{
						++inside;
						if (!near (p, glassAt (d / radius), 1.))
						{
							if (wrong++ < 3)
								ADD_FAILURE () << "zoom " << zoom << " (" << x << ", " << y
								               << "): " << near (p, glassAt (d / radius), 1.).message ();
						}
					}
					else if (d >= radius + 0.75 && p.a != 0.)
					{
						if (wrong++ < 3)
							ADD_FAILURE () << "zoom " << zoom << " (" << x << ", " << y << ") outside";
					}
				}
			EXPECT_EQ (wrong, 0) << "zoom " << zoom << " pass " << pass;
			EXPECT_GT (inside, 3.1 * (radius - 1.) * (radius - 1.)) << "zoom " << zoom;
		}
	}
}

TEST_F (LampDrawing, WithoutDataOnlyTheGlassShows)
{
	for (std::int32_t mode : {-1, 0, 1, 2})
	{
		if (mode >= 0)
			useController (mode);
		EXPECT_TRUE (near (render (300, 300), kGlassCentre, 1.5)) << "mode " << mode;
		// With all bands 0 the spectrum's curve lies on the lower edge, away from the centre.
	}
}

TEST_F (LampDrawing, ScopeTraceCrossesTheCentreInItsAgesColour)
{
	// A trace of two points, +0.5 then -0.5: one straight segment through the disc's centre.
	const double alphas[6] = {15, 26, 38, 56, 82, 255};
	for (int k = 0; k < 6; ++k)
	{
		for (auto& trace : LampViewTestAccess::traces (*lamp))
			trace.clear ();
		LampViewTestAccess::traces (*lamp)[k] = {0.5f, -0.5f};
		const Rgba expected = over (kGlassCentre, kTintWhiter.r, kTintWhiter.g, kTintWhiter.b, alphas[k]);
		EXPECT_TRUE (near (render (300, 300), expected, 2.)) << "trace " << k;
	}
}

TEST_F (LampDrawing, ScopeFollowsTheTintAndModeZero)
{
	useController (0);
	LampViewTestAccess::tint (*lamp) = {1., 0., 0.};
	LampViewTestAccess::traces (*lamp)[5] = {0.5f, -0.5f};
	// (1 - X) 0.55 + X: 1, 0.55, 0.55 -> 255, 140, 140.
	EXPECT_TRUE (near (render (300, 300), {255, 140, 140, 255}, 1.5));
}

TEST_F (LampDrawing, ScopeClampsLoudSamplesToTheShrunkChord)
{
	// Both points far above the disc: drawn at +h, h = 0.96 sqrt (1 - 0.92^2) at u = -0.92 and
	// +0.92, so one horizontal line 0.376 R above the centre.
	LampViewTestAccess::traces (*lamp)[5] = {5.f, 5.f};
	const double y = 300.5 - 0.96 * std::sqrt (1. - 0.92 * 0.92) * radius;
	EXPECT_TRUE (near (render (300, std::floor (y)), kTintWhiter, 2.));
	EXPECT_TRUE (near (rendering.pixel (300, 300), kGlassCentre, 1.5));
}

TEST_F (LampDrawing, SinglePointTraceIsSkipped)
{
	LampViewTestAccess::traces (*lamp)[5] = {0.f};
	EXPECT_TRUE (near (render (300, 300), kGlassCentre, 1.5));
}

TEST_F (LampDrawing, SpectrumWithSilenceLiesOnTheLowerEdge)
{
	useController (2);
	// The lower edge below the centre: y = C.y + 0.9 sqrt (1 - u^2) R with u close to 0; the
	// pixel lies about 189 from the centre, where the glass reads about 0.9 of its way to the rim.
	const double y = std::floor (300.5 + 0.9 * radius);
	Rgba expected = glassAt (189. / radius);
	expected = over (expected, kTint.r, kTint.g, kTint.b, 31);                      // glow
	expected = over (expected, kTint.r, kTint.g, kTint.b, 89);                      // middle
	expected = over (expected, kTintWhiter.r, kTintWhiter.g, kTintWhiter.b, 242);   // core
	EXPECT_TRUE (near (render (300, y), expected, 3.));
	// Nothing above the empty fill.
	EXPECT_TRUE (near (rendering.pixel (300, 300), kGlassCentre, 1.5));
	// The 1 kHz grid line (band 72, u = 72 * 1.8 / 127 - 0.9) brightens the glass.
	const double gridX = 300.5 + (72. * 1.8 / 127. - 0.9) * radius;
	EXPECT_GT (rendering.pixel (std::floor (gridX), 300).r, kGlassCentre.r + 10.);
}

TEST_F (LampDrawing, SpectrumFillFadesUnderAFullCurve)
{
	useController (2);
	LampViewTestAccess::bands (*lamp).fill (1.f);
	// Half-way down the linear fill: alpha (115 + 10) / 2 of the tint over the glass.
	EXPECT_TRUE (near (render (300, 300), over (kGlassCentre, kTint.r, kTint.g, kTint.b, 62.5), 3.));
}

TEST_F (LampDrawing, WaterfallRunsFromOldestLeftToNewestRight)
{
	// 200 x 200 (R = 70, centre (100, 100)): cells are 1.61 x 2.3 (plus 0.6). Column 79 spans
	// x 162.8..165.0, column 40 x 100.0..102.2 and cell row 27 y 97.7..100.6; the pixels checked,
	// (164, 99) and (101, 99), lie wholly inside one cell even with cairo's half-pixel shift of
	// filled rectangles.
	auto small = makeOwned<LampView> (CRect (0, 0, 200, 200));
	small->setController (controller.controller.get ());
	controller->displayMode = 1;
	Rendering r (200, 200);
	r.add (small);

	ASSERT_TRUE (r.render ());
	EXPECT_TRUE (near (r.pixel (100, 100), kGlassCentre, 1.5)); // all rows 0: no cells

	// Only the newest row (the one before waterfallRow) at full level: alpha 255 and heat 0.6,
	// every channel ((1 - X) 0.6 + X) 1.15 clamped to 1: white, in the rightmost column only.
	LampViewTestAccess::waterfallRow (*small) = 5;
	auto& rows = LampViewTestAccess::waterfall (*small);
	std::fill (rows.begin () + 4 * 128, rows.begin () + 5 * 128, 1.f);
	ASSERT_TRUE (r.render ());
	EXPECT_TRUE (near (r.pixel (164, 99), {255, 255, 255, 255}, 1.));
	EXPECT_TRUE (near (r.pixel (36, 98), glassAt (63.5 / 70.), 1.5));
	EXPECT_TRUE (near (r.pixel (100, 100), kGlassCentre, 1.5));

	std::fill (rows.begin (), rows.end (), 1.f);
	ASSERT_TRUE (r.render ());
	for (const CPoint& p : {CPoint (101, 99), CPoint (164, 99)})
		EXPECT_TRUE (near (r.pixel (p.x, p.y), {255, 255, 255, 255}, 1.)) << p.x;
	// Cells stop at 0.94 R: the glass's rim stays clear.
	EXPECT_TRUE (near (r.pixel (168, 100), glassAt (68.5 / 70.), 1.5));
}

} // namespace
} // namespace Dovren::Test
