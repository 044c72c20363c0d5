#include "editor/peakled.h"

#include "editorfixture.h"

#include "vstgui/lib/cdrawcontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;

// The normalised "Output Peak" value for a level in dBFS: (dB + 72) / 84.
float valueForDb (double dB)
{
	return static_cast<float> ((dB + 72.) / 84.);
}

TEST (PeakLed, FreshLedIsOffTransparentAndIgnoresTheMouse)
{
	auto led = makeOwned<PeakLed> (CRect (0, 0, 40, 40));
	EXPECT_EQ (led->getLedState (), -1);
	EXPECT_TRUE (led->getTransparency ());
	EXPECT_FALSE (led->getMouseEnabled ());
	EXPECT_EQ (led->getTag (), 0);
}

TEST (PeakLed, StateThresholdsLieBetweenNeighbouringFloats)
{
	// The float nearest each boundary lies on its upper side; the next smaller float below it.
	const float zeroDb = 6.f / 7.f;
	const float minus12 = 5.f / 7.f;
	const float minus48 = 2.f / 7.f;
	struct Case
	{
		float value;
		std::int32_t state;
	} cases[] = {
	    {0.f, -1},
	    {1e-6f, -1},
	    {std::nextafter (1e-6f, 1.f), -1}, // about -72 dB
	    {-0.5f, -1},
	    {std::nextafter (minus48, 0.f), -1},
	    {minus48, 0},
	    {valueForDb (-30.), 0},
	    {std::nextafter (minus12, 0.f), 0},
	    {minus12, 1},
	    {valueForDb (-3.), 1},
	    {std::nextafter (zeroDb, 0.f), 1},
	    {zeroDb, 2},
	    {1.f, 2},   // +12 dB
	    {1.5f, 2},  // above the range: the state follows the value as given
	};
	for (const auto& c : cases)
	{
		auto led = makeOwned<PeakLed> (CRect (0, 0, 40, 40));
		led->setValue (c.value);
		EXPECT_EQ (led->getLedState (), c.state) << c.value;
	}
}

TEST (PeakLed, RedrawsOnlyWhenTheStateChanges)
{
	auto led = makeOwned<CountingLed> (CRect (0, 0, 40, 40));
	struct Step
	{
		double dB;
		int invalidCallsAfter;
	} steps[] = {
	    {-30., 1}, {-20., 1}, {-13., 1}, {-6., 2}, {-1., 2}, {3., 3}, {3., 3}, {-80., 4}, {-100., 4},
	};
	for (const auto& step : steps)
	{
		led->setValue (valueForDb (step.dB));
		EXPECT_EQ (led->invalidCalls, step.invalidCallsAfter) << step.dB << " dB";
	}
}

TEST (PeakLed, CopyShowsTheSameStateAndLens)
{
	auto led = makeOwned<PeakLed> (CRect (0, 0, 40, 40));
	led->setLens (CPoint (12, 14), 6.);
	led->setValue (valueForDb (-6.));
	auto copy = owned (static_cast<PeakLed*> (led->newCopy ()));
	EXPECT_EQ (copy->getLedState (), 1);
	EXPECT_EQ (copy->getLensCentre (), CPoint (12, 14));
	EXPECT_EQ (copy->getLensRadius (), 6.);
}

// Body centre colours: each channel c of the state's base colour lightened by 0.75, that is
// truncate((255 - c) * 0.75 + c): green (70, 230, 90), yellow (250, 210, 50), red (255, 60, 50).
struct LitCase
{
	double dB;
	Rgba centre;
};
const LitCase kLitCases[] = {
    {-30., {208, 248, 213, 255}},
    {-6., {253, 243, 203, 255}},
    {6., {255, 206, 203, 255}},
};

TEST (PeakLedDrawing, CentreShowsTheBodyColourOfEachState)
{
	for (const auto& c : kLitCases)
	{
		// An odd size puts the automatic centre (100.5, 100.5) in the middle of pixel (100, 100).
		auto led = makeOwned<PeakLed> (CRect (0, 0, 201, 201));
		led->setValue (valueForDb (c.dB));
		Rendering r (201, 201);
		r.add (led);
		ASSERT_TRUE (r.render ());
		EXPECT_TRUE (near (r.pixel (100, 100), c.centre, 2.)) << c.dB << " dB";
	}
}

TEST (PeakLedDrawing, OffStateDrawsNothing)
{
	auto led = makeOwned<PeakLed> (CRect (0, 0, 201, 201));
	led->setValue (valueForDb (-60.));
	Rendering r (201, 201);
	r.add (led);
	ASSERT_TRUE (r.render ());
	for (double x : {100., 60., 140.})
		EXPECT_TRUE (near (r.pixel (x, 100), {0, 0, 0, 0}, 0.)) << x;
}

TEST (PeakLedDrawing, GlowShowsOnlyInsideTheView)
{
	// 100 x 40 at (10, 10): r = 8, glow radius 25.6 around (60, 30), wider than the view's 20
	// pixels above and below the centre.
	auto led = makeOwned<PeakLed> (CRect (10, 10, 110, 50));
	led->setValue (valueForDb (-30.));
	Rendering r (120, 60);
	r.add (led);
	ASSERT_TRUE (r.render ());
	// Inside, 19.5 from the centre: between the glow's stops at 0.3 (alpha 70) and 1.0 (alpha 0),
	// 70 * (1 - (19.5 / 25.6 - 0.3) / 0.7), about 24.
	EXPECT_NEAR (r.pixel (60, 10).a, 24., 5.);
	EXPECT_NEAR (r.pixel (60, 49).a, 24., 5.);
	// Just outside, where an unclipped glow would still have alpha of about 16.
	EXPECT_EQ (r.pixel (60, 8).a, 0.);
	EXPECT_EQ (r.pixel (60, 51).a, 0.);
}

TEST (PeakLedDrawing, LensPlacesTheLedOnlyWithAPositiveRadius)
{
	auto custom = makeOwned<PeakLed> (CRect (0, 0, 101, 41));
	custom->setLens (CPoint (20.5, 20.5), 8.);
	custom->setValue (valueForDb (-30.));
	Rendering r (101, 41);
	r.add (custom);
	ASSERT_TRUE (r.render ());
	EXPECT_TRUE (near (r.pixel (20, 20), kLitCases[0].centre, 3.));
	// The automatic centre (50.5, 20.5) lies 30 from the custom one, beyond its glow (25.6).
	EXPECT_EQ (r.pixel (50, 20).a, 0.);

	auto ignored = makeOwned<PeakLed> (CRect (0, 0, 101, 41));
	ignored->setLens (CPoint (5, 5), 0.);
	ignored->setValue (valueForDb (-30.));
	Rendering r2 (101, 41);
	r2.add (ignored);
	ASSERT_TRUE (r2.render ());
	EXPECT_TRUE (near (r2.pixel (50, 20), kLitCases[0].centre, 3.));
}

TEST (PeakLedDrawing, MultiFrameBackgroundShowsTheFrameOfTheState)
{
	// Four 8 x 8 frames stacked vertically, each a flat colour: off, green, yellow, red.
	const CColor frameColours[4] = {CColor (10, 10, 10, 255), CColor (0, 200, 0, 255),
	                                CColor (200, 200, 0, 255), CColor (200, 0, 0, 255)};
	auto bitmap = makeOwned<CMultiFrameBitmap> (CPoint (8, 32));
	{
		auto access = owned (CBitmapPixelAccess::create (bitmap));
		ASSERT_TRUE (access);
		for (std::uint32_t y = 0; y < 32; ++y)
			for (std::uint32_t x = 0; x < 8; ++x)
			{
				access->setPosition (x, y);
				access->setColor (frameColours[y / 8]);
			}
	}
	ASSERT_TRUE (bitmap->setMultiFrameDesc ({CPoint (8, 8), 4, 1}));

	struct Case
	{
		double dB;
		int frame;
	} cases[] = {{-100., 0}, {-30., 1}, {-6., 2}, {6., 3}};
	for (const auto& c : cases)
	{
		auto led = makeOwned<PeakLed> (CRect (20, 10, 60, 50));
		led->setBackground (bitmap);
		// Lens settings do not move the bitmap.
		led->setLens (CPoint (30, 30), 5.);
		led->setValue (valueForDb (c.dB));
		Rendering r (80, 60);
		r.add (led);
		ASSERT_TRUE (r.render ());
		const CColor& e = frameColours[c.frame];
		EXPECT_TRUE (near (r.pixel (24, 14), {double (e.red), double (e.green), double (e.blue), 255.}, 1.))
		    << c.dB << " dB";
		// The frame is drawn at its own size from the view's top-left corner.
		EXPECT_EQ (r.pixel (30, 30).a, 0.) << c.dB << " dB";
	}
}

// The LED as the editor places it (44 x 44, lens centre (22, 22), radius 8; the glow reaches
// 25.6 and is cut by the view), and an automatic one, each drawn by the LED, which copies a
// picture painted once per place, size and scale, and straight from its painting, over a grey
// ground. They may differ only by rounding: painted straight, each of the glow's and the body's
// nested discs is rounded onto the ground; painted into the picture, onto transparency, and the
// picture's premultiplied bytes are rounded once more as it is copied; at most
// kPictureTolerance per channel at any pixel.
constexpr double kPictureTolerance = 3.;

struct Placement
{
	const char* name;
	CRect view;
	CPoint lensCentre; // relative to the view; used with a positive lensRadius
	CCoord lensRadius;
};
const Placement kPlacements[] = {
    // At 0.75 and 1.25 the editor's top (10) falls on half a device pixel; so does 10 here.
    {"editor's lens", CRect (16, 10, 60, 54), CPoint (22, 22), 8.},
    {"automatic", CRect (5, 7, 60, 48), CPoint (), 0.},
};

// The painting of one state into a view's rectangle, clipped by it as the LED is.
class PaintedLed : public CView
{
public:
	PaintedLed (const Placement& p, std::int32_t state, double radiusChange)
	: CView (p.view), placement (p), state (state), radiusChange (radiusChange)
	{
		setTransparency (true);
	}
	void draw (CDrawContext* context) override
	{
		const CRect& v = getViewSize ();
		const bool lens = placement.lensRadius > 0.;
		const CPoint centre = lens ? CPoint (v.left + placement.lensCentre.x, v.top + placement.lensCentre.y)
		                           : CPoint (v.left + 0.5 * v.getWidth (), v.top + 0.5 * v.getHeight ());
		const CCoord r = lens ? placement.lensRadius : 0.2 * std::min (v.getWidth (), v.getHeight ());
		PeakLed::paint (context, state, centre, r + radiusChange);
	}

private:
	Placement placement;
	std::int32_t state;
	double radiusChange;
};

class Ground : public CView
{
public:
	explicit Ground (const CRect& size) : CView (size) {}
	void draw (CDrawContext* context) override
	{
		context->setFillColor (CColor (60, 64, 70, 255));
		context->drawRect (getViewSize (), kDrawFilled);
	}
};

const float kStateValues[3] = {valueForDb (-30.), valueForDb (-6.), valueForDb (6.)};

// The largest difference of one channel at one pixel between the LED in a state and the
// painting of another (or the same) state, radius changed by radiusChange.
double pictureDifference (const Placement& p, double zoom, std::int32_t ledState, std::int32_t paintedState,
                          double radiusChange = 0.)
{
	auto ground = [] { return makeOwned<Ground> (CRect (0, 0, 68, 60)); };
	auto led = makeOwned<PeakLed> (p.view);
	if (p.lensRadius > 0.)
		led->setLens (p.lensCentre, p.lensRadius);
	led->setValue (kStateValues[ledState]);
	Rendering copied (68, 60, zoom), painted (68, 60, zoom);
	copied.add (ground ());
	copied.add (led);
	painted.add (ground ());
	painted.add (makeOwned<PaintedLed> (p, paintedState, radiusChange));
	// Twice, so that the second copies the picture that the first painted (the ground covers
	// whole pixels at each zoom, so that drawing it twice changes nothing).
	if (!copied.render () || !copied.render () || !painted.render ())
		return 1e9;
	double worst = 0.;
	for (std::uint32_t y = 0; y < copied.height (); ++y)
		for (std::uint32_t x = 0; x < copied.width (); ++x)
		{
			const Rgba a = copied.pixel (x, y), e = painted.pixel (x, y);
			worst = std::max ({worst, std::abs (a.r - e.r), std::abs (a.g - e.g), std::abs (a.b - e.b),
			                   std::abs (a.a - e.a)});
		}
	return worst;
}

TEST (PeakLedDrawing, CopiedPictureIsThePaintingOfEachStatePlaceAndZoom)
{
	for (const auto& p : kPlacements)
		for (double zoom : {0.75, 1., 1.25})
			for (std::int32_t state = 0; state < 3; ++state)
				EXPECT_LE (pictureDifference (p, zoom, state, state), kPictureTolerance)
				    << p.name << ", zoom " << zoom << ", state " << state;
}

// The tolerance still sees a real change of the picture: another state's colours, or a body and
// glow a quarter of a pixel wider.
TEST (PeakLedDrawing, PictureComparisonSeesAWrongStateOrRadius)
{
	for (const auto& p : kPlacements)
		for (double zoom : {0.75, 1.25})
		{
			EXPECT_GT (pictureDifference (p, zoom, 0, 1), kPictureTolerance) << p.name << ", zoom " << zoom;
			EXPECT_GT (pictureDifference (p, zoom, 2, 2, 0.25), kPictureTolerance) << p.name << ", zoom " << zoom;
		}
}

// A picture painted at one zoom is not shown at another: the editor's zoom menu changes the
// transform of the same LED.
TEST (PeakLedDrawing, PictureFollowsAChangeOfZoom)
{
	const Placement& p = kPlacements[0];
	auto led = makeOwned<PeakLed> (p.view);
	led->setLens (p.lensCentre, p.lensRadius);
	led->setValue (kStateValues[1]);
	for (double zoom : {1., 1.25, 0.75})
	{
		Rendering copied (70, 60, zoom), painted (70, 60, zoom);
		copied.add (led);
		painted.add (makeOwned<PaintedLed> (p, 1, 0.));
		ASSERT_TRUE (copied.render () && painted.render ());
		for (double x : {30., 38., 45.})
			EXPECT_TRUE (near (copied.pixel (x * zoom, 32 * zoom), painted.pixel (x * zoom, 32 * zoom),
			                   kPictureTolerance))
			    << "zoom " << zoom << ", x " << x;
	}
}

} // namespace
} // namespace Dovren::Test
