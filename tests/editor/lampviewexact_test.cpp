// The lamp's displays against a plain rendering of the same drawing, pixel for pixel: every
// display mode with full traces, a busy spectrum and waterfall, several tints and the zoom
// factors the editor offers. The plain rendering below issues each piece through the draw
// context's ordinary calls, one path or rectangle at a time, exactly as the lamp's drawing is
// defined; whatever the lamp does to draw faster must leave every byte as it is.
#include "editor/lampview.h"

#include "editor/glassdisc.h"
#include "editorfixture.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;

std::uint8_t unitByte (double unit)
{
	return static_cast<std::uint8_t> (std::lround (std::clamp (unit, 0., 1.) * 255.));
}

// The lamp's state as the plain drawing reads it.
struct Scene
{
	std::int32_t mode;
	std::array<double, 3> tint;
	const std::array<std::vector<float>, LampView::kTraceCount>* traces;
	const std::array<float, LampView::kBandCount>* bands;
	const std::vector<float>* waterfall;
	std::int32_t waterfallRow;
};

CColor tintColour (const Scene& s, double w, double a)
{
	auto channel = [w] (double x) { return unitByte ((1. - x) * w + x); };
	return CColor (channel (s.tint[0]), channel (s.tint[1]), channel (s.tint[2]), unitByte (a));
}

CPoint spectrumPoint (const CPoint& c, double radius, std::int32_t b, double v)
{
	const double u = b * 1.8 / 127. - 0.9;
	const double h = 0.9 * std::sqrt (std::max (0., 1. - u * u));
	return CPoint (c.x + u * radius, c.y + h * (1. - 2. * v) * radius);
}

// The glass is the lamp's own, drawn afresh each time; its pixels are checked against the
// gradient in the drawing tests.
void plainGlass (CDrawContext* context, const CPoint& c, double radius)
{
	GlassDisc ().draw (context, c, radius);
}

void plainScope (CDrawContext* context, const Scene& s, const CPoint& c, double radius)
{
	const double alphas[6] = {0.06, 0.1, 0.15, 0.22, 0.32, 1.0};
	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	context->setLineWidth (std::max (0.014 * radius, 1.5));
	for (int k = 0; k < 6; ++k)
	{
		const auto& trace = (*s.traces)[k];
		if (trace.size () < 2)
			continue;
		CGraphicsPath* path = context->createGraphicsPath ();
		const auto n = static_cast<std::int32_t> (trace.size ());
		for (std::int32_t j = 0; j < n; ++j)
		{
			const double u = j * 1.84 / (n - 1) - 0.92;
			const double h = 0.96 * std::sqrt (std::max (0., 1. - u * u));
			const double y = std::clamp (0.8 * trace[j], -h, h);
			const CPoint point (c.x + u * radius, c.y - y * radius);
			if (j == 0)
				path->beginSubpath (point);
			else
				path->addLine (point);
		}
		context->setFrameColor (tintColour (s, 0.55, alphas[k]));
		context->drawGraphicsPath (path, CDrawContext::kPathStroked, nullptr);
		path->forget ();
	}
}

void plainWaterfall (CDrawContext* context, const Scene& s, const CPoint& c, double radius)
{
	const double side = 1.84 * radius;
	for (int i = 0; i < 80; ++i)
	{
		const int r = (i + s.waterfallRow) % 80;
		const float* row = s.waterfall->data () + r * 128;
		const double x = c.x - side / 2. + (i + 0.5) * side / 80.;
		for (int j = 0; j < 56; ++j)
		{
			const double y = c.y - side / 2. + (j + 0.5) * side / 56.;
			if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > (0.94 * radius) * (0.94 * radius))
				continue;
			const double p = (55 - j) / 55. * 127.;
			const int k = static_cast<int> (p);
			const int k1 = std::min (k + 1, 127);
			const double v = row[k] + static_cast<double> (row[k1] - row[k]) * (p - k);
			if (v < 0.)
				continue;
			const double e = std::pow (std::min (v, 1.), 1.6);
			if (e < 0.02)
				continue;
			const double heat = 2. * std::max (e - 0.7, 0.);
			auto channel = [heat, e] (double t) { return unitByte (((1. - t) * heat + t) * e * 1.15); };
			context->setFillColor (CColor (channel (s.tint[0]), channel (s.tint[1]),
			                               channel (s.tint[2]), unitByte (std::min (1.4 * e, 1.))));
			context->drawRect (CRect (x - side / 160., y - side / 112., x + side / 160. + 0.6,
			                          y + side / 112. + 0.6),
			                   kDrawFilled);
		}
	}
}

void plainSpectrum (CDrawContext* context, const Scene& s, const CPoint& c, double radius)
{
	const auto& bands = *s.bands;
	CGraphicsPath* grid = context->createGraphicsPath ();
	for (int b : {29, 72, 115})
	{
		grid->beginSubpath (spectrumPoint (c, radius, b, 1.));
		grid->addLine (spectrumPoint (c, radius, b, 0.));
	}
	context->setLineStyle (kLineSolid);
	context->setLineWidth (std::max (0.006 * radius, 1.0));
	context->setFrameColor (tintColour (s, 0., 0.12));
	context->drawGraphicsPath (grid, CDrawContext::kPathStroked, nullptr);
	grid->forget ();

	CGraphicsPath* curve = context->createGraphicsPath ();
	CGraphicsPath* fill = context->createGraphicsPath ();
	curve->beginSubpath (spectrumPoint (c, radius, 0, bands[0]));
	for (int b = 1; b < 128; ++b)
		curve->addLine (spectrumPoint (c, radius, b, bands[b]));
	fill->beginSubpath (spectrumPoint (c, radius, 0, 0.));
	for (int b = 0; b < 128; ++b)
		fill->addLine (spectrumPoint (c, radius, b, bands[b]));
	for (int b = 127; b >= 0; --b)
		fill->addLine (spectrumPoint (c, radius, b, 0.));
	fill->closeSubpath ();

	CGradient* gradient = CGradient::create (GradientColorStopMap ());
	gradient->addColorStop (0.0, tintColour (s, 0., 0.45));
	gradient->addColorStop (1.0, tintColour (s, 0., 0.04));
	context->fillLinearGradient (fill, *gradient, CPoint (c.x, c.y - 0.9 * radius),
	                             CPoint (c.x, c.y + 0.9 * radius), false, nullptr);
	gradient->forget ();

	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	const std::pair<double, CColor> strokes[3] = {
	    {0.06 * radius, tintColour (s, 0., 0.12)},
	    {0.026 * radius, tintColour (s, 0., 0.35)},
	    {std::max (0.011 * radius, 1.2), tintColour (s, 0.55, 0.95)},
	};
	for (const auto& [width, colour] : strokes)
	{
		context->setLineWidth (width);
		context->setFrameColor (colour);
		context->drawGraphicsPath (curve, CDrawContext::kPathStroked, nullptr);
	}
	curve->forget ();
	fill->forget ();
}

// Draws the plain rendering of the lamp it shadows, with the disc geometry the lamp reports.
class PlainLamp : public CView
{
public:
	PlainLamp (const CRect& size, LampView& lamp, const Scene& scene)
	: CView (size), lamp (lamp), scene (scene)
	{
		setTransparency (true);
	}
	void draw (CDrawContext* context) override
	{
		CPoint c;
		double radius;
		lamp.discGeometry (c, radius);
		context->setDrawMode (kAntiAliasing | kNonIntegralMode);
		plainGlass (context, c, radius);
		if (scene.mode == 1)
			plainWaterfall (context, scene, c, radius);
		else if (scene.mode == 2)
			plainSpectrum (context, scene, c, radius);
		else
			plainScope (context, scene, c, radius);
	}

private:
	LampView& lamp;
	const Scene& scene;
};

// Deterministic pseudo-random numbers in -1..1 for the data's roughness.
struct Noise
{
	std::uint32_t state {0x2545f491u};
	float next ()
	{
		state = state * 1664525u + 1013904223u;
		return static_cast<float> (state >> 8) / 8388608.f - 1.f;
	}
};

// Full traces of a decaying two-tone signal (the newest loud enough to run into the chord's
// bounds), a spectrum with a tilt, two peaks and a quiet top, and a waterfall of 80 rows that
// rise, fall and fall silent, some below the drawing threshold and some over full level.
void fillData (LampView& lamp)
{
	Noise noise;
	auto& traces = LampViewTestAccess::traces (lamp);
	for (int k = 0; k < LampView::kTraceCount; ++k)
	{
		traces[k].resize (512);
		const double gain = 0.4 + 0.25 * k;
		for (int j = 0; j < 512; ++j)
			traces[k][j] = static_cast<float> (
			    gain * (std::sin (j * 0.049 * (1 + 0.1 * k)) + 0.35 * std::sin (j * 0.31 + k)) +
			    0.05 * noise.next ());
	}
	auto& bands = LampViewTestAccess::bands (lamp);
	for (int b = 0; b < LampView::kBandCount; ++b)
	{
		const double peaks = 0.35 * std::exp (-0.02 * (b - 30) * (b - 30)) +
		                     0.25 * std::exp (-0.05 * (b - 80) * (b - 80));
		bands[b] = static_cast<float> (
		    std::clamp (0.62 - 0.004 * b + peaks + 0.04 * noise.next (), 0., 1.));
	}
	auto& rows = LampViewTestAccess::waterfall (lamp);
	for (int r = 0; r < 80; ++r)
	{
		const double level = r < 70 ? 0.3 + 0.7 * std::abs (std::sin (r * 0.13)) : 0.;
		for (int b = 0; b < 128; ++b)
			rows[r * 128 + b] = static_cast<float> (
			    std::clamp (level * (bands[b] + 0.2 * noise.next ()) + (b == 40 ? 0.5 : 0.), 0., 1.2));
	}
	LampViewTestAccess::waterfallRow (lamp) = 23;
}

struct Case
{
	std::int32_t mode;
	std::array<double, 3> tint;
	double zoom;
};

std::string describe (const Case& c)
{
	return "mode " + std::to_string (c.mode) + ", tint (" + std::to_string (c.tint[0]) + ", " +
	       std::to_string (c.tint[1]) + ", " + std::to_string (c.tint[2]) + "), zoom " +
	       std::to_string (c.zoom);
}

TEST (LampDrawingExact, EveryModeMatchesThePlainDrawingPixelForPixel)
{
	// The idle tint, and the tints of highs alone and bass alone (see the tint rule).
	const std::array<double, 3> tints[] = {
	    {0.86, 0.92, 0.88}, {0.3, 0.71, 1.}, {1., 0.6, 0.32}};
	std::vector<Case> cases;
	for (double zoom : {0.75, 1., 1.25})
		for (std::int32_t mode : {0, 1, 2})
			for (const auto& tint : tints)
				cases.push_back ({mode, tint, zoom});

	InitialisedController controller;
	// The editor's lamp: 260 x 260 at (35, 102) with the glass at its centre, radius 118.
	const CRect lampRect (35, 102, 295, 362);
	for (const Case& c : cases)
	{
		auto lamp = makeOwned<LampView> (lampRect);
		lamp->setGlass (CPoint (130, 130), 118);
		lamp->setController (controller.controller.get ());
		controller->displayMode = c.mode;
		LampViewTestAccess::tint (*lamp) = c.tint;
		fillData (*lamp);

		const Scene scene {c.mode, c.tint, &LampViewTestAccess::traces (*lamp),
		                   &LampViewTestAccess::bands (*lamp), &LampViewTestAccess::waterfall (*lamp),
		                   LampViewTestAccess::waterfallRow (*lamp)};
		auto plain = makeOwned<PlainLamp> (lampRect, *lamp, scene);

		Rendering actual (330, 400, c.zoom);
		Rendering expected (330, 400, c.zoom);
		actual.add (lamp);
		expected.add (plain);
		ASSERT_TRUE (actual.render ()) << describe (c);
		ASSERT_TRUE (expected.render ()) << describe (c);
		ASSERT_EQ (actual.width (), expected.width ());
		ASSERT_EQ (actual.height (), expected.height ());

		int differing = 0;
		int covered = 0;
		std::string first;
		for (std::uint32_t y = 0; y < actual.height (); ++y)
			for (std::uint32_t x = 0; x < actual.width (); ++x)
			{
				const Rgba a = actual.pixel (x, y);
				const Rgba e = expected.pixel (x, y);
				covered += e.a > 0.;
				if (a.r != e.r || a.g != e.g || a.b != e.b || a.a != e.a)
				{
					if (differing++ == 0)
						first = "first at (" + std::to_string (x) + ", " + std::to_string (y) +
						        ")";
				}
			}
		EXPECT_EQ (differing, 0) << describe (c) << ": " << first;
		// The scene really drew: the disc covers a good part of the bitmap.
		EXPECT_GT (covered, 3.1 * 118 * 118 * c.zoom * c.zoom) << describe (c);
	}
}

} // namespace
} // namespace Dovren::Test
