// The lamp's displays against a plain rendering of the same drawing: every display mode with
// full traces, a busy spectrum and waterfall, several tints and the zoom factors the editor
// offers. The plain rendering below issues each piece through the draw context's ordinary calls,
// one path or rectangle at a time, exactly as the lamp's drawing is defined. The lamp rasterises
// the same shapes itself, so the two may differ only where an edge crosses a pixel and the two
// rasterisers estimate its coverage differently (see the tolerance below).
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
#include <ostream>
#include <string>
#include <vector>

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
	// Deliberate faults, to show that the comparison sees them: the newest trace's alpha, and a
	// waterfall cell left out (the first one drawn at full alpha).
	double newestAlpha = 1.0;
	bool dropBrightCell = false;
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
	const double alphas[6] = {0.06, 0.1, 0.15, 0.22, 0.32, s.newestAlpha};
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
	bool dropped = !s.dropBrightCell;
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
			if (!dropped && 1.4 * e >= 1.)
			{
				dropped = true;
				continue;
			}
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

// How far the lamp's rendering is from the plain one.
//
// Tolerance: at any pixel, no channel (premultiplied, 0..255) may differ by more than
// kEdgeTolerance, which only a partly covered edge pixel of a bright shape reaches (each edge
// pixel's coverage is estimated differently: cairo's scan converter against sampling at eight
// abscissae per pixel with exact coverage along y); and, averaged over any 5 x 5 pixels, no
// channel may differ by more than kAreaTolerance: antialiasing moves coverage between
// neighbouring pixels of an edge, but a wrong colour, alpha, width or a missing shape changes
// every pixel of it the same way. Away from edges the two agree to cairo's rounding (2 or 3).
// Measured here: at most 30 per pixel and 3.5 over a window; a newest trace at alpha 0.9 instead
// of 1 makes 18 over a window, a missing full-alpha waterfall cell over 40.
constexpr double kEdgeTolerance = 40.;
constexpr double kAreaTolerance = 6.;
constexpr int kWindow = 5;

struct Difference
{
	double pixel = 0.; // the largest difference of one channel at one pixel
	double area = 0.;  // the largest mean difference of one channel over a window
	std::string where;
	bool withinTolerance () const { return pixel <= kEdgeTolerance && area <= kAreaTolerance; }
};

Difference compare (const Rendering& actual, const Rendering& expected)
{
	Difference d;
	const std::uint32_t w = actual.width (), h = actual.height ();
	std::vector<double> signedDiff (static_cast<std::size_t> (w) * h * 4);
	for (std::uint32_t y = 0; y < h; ++y)
		for (std::uint32_t x = 0; x < w; ++x)
		{
			const Rgba a = actual.pixel (x, y);
			const Rgba e = expected.pixel (x, y);
			const double channels[4] = {a.r - e.r, a.g - e.g, a.b - e.b, a.a - e.a};
			for (int k = 0; k < 4; ++k)
			{
				signedDiff[(static_cast<std::size_t> (y) * w + x) * 4 + k] = channels[k];
				if (std::abs (channels[k]) > d.pixel)
				{
					d.pixel = std::abs (channels[k]);
					d.where = "largest at (" + std::to_string (x) + ", " + std::to_string (y) + ")";
				}
			}
		}
	for (std::uint32_t y = 0; y + kWindow <= h; ++y)
		for (std::uint32_t x = 0; x + kWindow <= w; ++x)
			for (int k = 0; k < 4; ++k)
			{
				double sum = 0.;
				for (int j = 0; j < kWindow; ++j)
					for (int i = 0; i < kWindow; ++i)
						sum += signedDiff[((static_cast<std::size_t> (y) + j) * w + x + i) * 4 + k];
				d.area = std::max (d.area, std::abs (sum) / (kWindow * kWindow));
			}
	return d;
}

std::ostream& operator<< (std::ostream& out, const Difference& d)
{
	return out << "pixel difference " << d.pixel << " (" << d.where << "), area difference " << d.area;
}

// Ages the traces as a tick does and fills the newest with new data.
void ageTraces (LampView& lamp)
{
	auto& traces = LampViewTestAccess::traces (lamp);
	for (int k = 0; k + 1 < LampView::kTraceCount; ++k)
		traces[k] = traces[k + 1];
	for (int j = 0; j < 512; ++j)
		traces[5][j] = static_cast<float> (0.9 * std::sin (j * 0.07) * std::cos (j * 0.013));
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

// A lamp with the test's data, the plain drawing of the same state, and their renderings.
struct Pair
{
	Pair (OrvikVelmoController& controller, std::int32_t mode, const std::array<double, 3>& tint, double zoom)
	: lamp (makeOwned<LampView> (kLampRect)), actual (330, 400, zoom), expected (330, 400, zoom)
	{
		lamp->setGlass (CPoint (130, 130), 118);
		lamp->setController (&controller);
		controller.displayMode = mode;
		LampViewTestAccess::tint (*lamp) = tint;
		fillData (*lamp);
		scene = {mode, tint, &LampViewTestAccess::traces (*lamp), &LampViewTestAccess::bands (*lamp),
		         &LampViewTestAccess::waterfall (*lamp), LampViewTestAccess::waterfallRow (*lamp)};
		plain = makeOwned<PlainLamp> (kLampRect, *lamp, scene);
		actual.add (lamp);
		expected.add (plain);
	}
	bool render () { return actual.render () && expected.render () && actual.width () == expected.width () &&
	                        actual.height () == expected.height (); }

	// The editor's lamp: 260 x 260 at (35, 102) with the glass at its centre, radius 118.
	static inline const CRect kLampRect {35, 102, 295, 362};
	SharedPointer<LampView> lamp;
	Scene scene {};
	SharedPointer<PlainLamp> plain;
	Rendering actual, expected;
};

TEST (LampDrawingExact, EveryModeMatchesThePlainDrawingWithinTheEdgeTolerance)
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
	for (const Case& c : cases)
	{
		Pair pair (*controller.controller, c.mode, c.tint, c.zoom);
		ASSERT_TRUE (pair.render ()) << describe (c);
		const Difference d = compare (pair.actual, pair.expected);
		EXPECT_TRUE (d.withinTolerance ()) << describe (c) << ": " << d;

		// The scene really drew: the disc covers a good part of the bitmap.
		int covered = 0;
		for (std::uint32_t y = 0; y < pair.expected.height (); ++y)
			for (std::uint32_t x = 0; x < pair.expected.width (); ++x)
				covered += pair.expected.pixel (x, y).a > 0.;
		EXPECT_GT (covered, 3.1 * 118 * 118 * c.zoom * c.zoom) << describe (c);

		if (c.mode != 0)
			continue;
		// The next frames: the traces age, the lamp draws the older ones again from what it
		// kept, and the picture still matches.
		for (int frame = 1; frame <= 2; ++frame)
		{
			ageTraces (*pair.lamp);
			ASSERT_TRUE (pair.render ()) << describe (c);
			const Difference next = compare (pair.actual, pair.expected);
			EXPECT_TRUE (next.withinTolerance ()) << describe (c) << ", frame " << frame << ": " << next;
		}
	}
}

// The tolerance still sees a real change of the drawing: the reference drawn with a fault.
TEST (LampDrawingExact, TheComparisonFailsOnAWrongDrawing)
{
	const struct
	{
		const char* fault;
		std::int32_t mode;
		double newestAlpha;
		bool dropBrightCell;
	} faults[] = {
	    {"newest trace at alpha 0.9 instead of 1", 0, 0.9, false},
	    {"one full-alpha waterfall cell missing", 1, 1.0, true},
	};
	InitialisedController controller;
	for (const auto& f : faults)
		for (double zoom : {0.75, 1.25})
		{
			Pair pair (*controller.controller, f.mode, {0.86, 0.92, 0.88}, zoom);
			pair.scene.newestAlpha = f.newestAlpha;
			pair.scene.dropBrightCell = f.dropBrightCell;
			ASSERT_TRUE (pair.render ()) << f.fault;
			const Difference d = compare (pair.actual, pair.expected);
			EXPECT_FALSE (d.withinTolerance ()) << f.fault << ", zoom " << zoom << ": " << d;
		}
}

} // namespace
} // namespace Dovren::Test
