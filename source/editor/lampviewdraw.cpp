// Painting of the lamp: the glass disc, then the scope, waterfall or spectrum display on it, all
// coloured from the tint.
#include "editor/lampview.h"

#include "controller/controller.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>

namespace Dovren {

using namespace VSTGUI;

namespace {

// Older traces fade out: alpha fractions for traces[0] (oldest) to traces[5] (newest).
constexpr double kTraceAlpha[LampView::kTraceCount] = {0.06, 0.1, 0.15, 0.22, 0.32, 1.0};
constexpr double kGridFrequencies[3] = {100., 1000., 10000.};
constexpr double kLn1000 = 6.907755278982137;
constexpr std::int32_t kWaterfallColumns = 80;
constexpr std::int32_t kWaterfallCells = 56;

std::uint8_t toByte (double unit)
{
	return static_cast<std::uint8_t> (std::lround (std::clamp (unit, 0., 1.) * 255.));
}

// Where band b with level v lies: the bands spread over -0.9..+0.9 of the radius, level 0 on the
// lower and level 1 on the upper edge of the chord (shrunk to 0.9).
CPoint spectrumPoint (const CPoint& c, double radius, std::int32_t b, double v)
{
	const double u = b * 1.8 / 127. - 0.9;
	const double h = 0.9 * std::sqrt (std::max (0., 1. - u * u));
	return CPoint (c.x + u * radius, c.y + h * (1. - 2. * v) * radius);
}

} // namespace

CColor LampView::tintColour (double w, double a) const
{
	auto channel = [w] (double x) { return toByte ((1. - x) * w + x); };
	return CColor (channel (tint[0]), channel (tint[1]), channel (tint[2]), toByte (a));
}

void LampView::draw (CDrawContext* context)
{
	setDirty (false);
	CPoint c;
	double radius;
	discGeometry (c, radius);
	context->setDrawMode (kAntiAliasing | kNonIntegralMode);

	glass.draw (context, c, radius);

	const std::int32_t mode = controller ? controller->displayMode : 0;
	if (mode == 1)
		drawWaterfall (context, c, radius);
	else if (mode == 2)
		drawSpectrum (context, c, radius);
	else
		drawScope (context, c, radius);
}

void LampView::drawScope (CDrawContext* context, CPoint c, double radius)
{
	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	context->setLineWidth (std::max (0.014 * radius, 1.5));
	// Oldest first, so that the newest trace lies on top.
	for (std::int32_t k = 0; k < kTraceCount; ++k)
	{
		const auto& trace = traces[k];
		if (trace.size () < 2)
			continue;
		CGraphicsPath* path = context->createGraphicsPath ();
		if (!path)
			continue;
		const auto n = static_cast<std::int32_t> (trace.size ());
		for (std::int32_t j = 0; j < n; ++j)
		{
			const double u = j * 1.84 / (n - 1) - 0.92;
			// Half the disc's chord at u, shrunk a little, bounds the swing.
			const double h = 0.96 * std::sqrt (std::max (0., 1. - u * u));
			const double y = std::clamp (0.8 * trace[j], -h, h);
			const CPoint point (c.x + u * radius, c.y - y * radius);
			if (j == 0)
				path->beginSubpath (point);
			else
				path->addLine (point);
		}
		context->setFrameColor (tintColour (0.55, kTraceAlpha[k]));
		context->drawGraphicsPath (path, CDrawContext::kPathStroked, nullptr);
		path->forget ();
	}
}

void LampView::drawWaterfall (CDrawContext* context, CPoint c, double radius)
{
	const double side = 1.84 * radius;
	const double limit = 0.94 * radius;
	for (std::int32_t i = 0; i < kWaterfallColumns; ++i)
	{
		// Column 0 shows the oldest row: time runs from left to right.
		const std::int32_t r =
		    (static_cast<std::int32_t> (waterfallRows * i / static_cast<double> (kWaterfallColumns)) +
		     waterfallRow) %
		    waterfallRows;
		const float* row = waterfall.data () + static_cast<std::ptrdiff_t> (r) * kBandCount;
		const double x = c.x - side / 2. + (i + 0.5) * side / kWaterfallColumns;
		for (std::int32_t j = 0; j < kWaterfallCells; ++j)
		{
			const double y = c.y - side / 2. + (j + 0.5) * side / kWaterfallCells;
			if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > limit * limit)
				continue;
			// The top cell shows band 127, the bottom cell band 0.
			const double p = (kWaterfallCells - 1 - j) / static_cast<double> (kWaterfallCells - 1) * 127.;
			const auto k = static_cast<std::int32_t> (p);
			const double f = p - k;
			const std::int32_t k1 = std::min (k + 1, kBandCount - 1);
			const double v = row[k] + static_cast<double> (row[k1] - row[k]) * f;
			if (v < 0.)
				continue;
			const double e = std::pow (std::min (v, 1.), 1.6);
			if (e < 0.02)
				continue;
			// Loud cells (above e = 0.7) turn toward white.
			const double heat = 2. * std::max (e - 0.7, 0.);
			auto channel = [heat, e] (double t) {
				return static_cast<std::uint8_t> (
				    std::lround (255. * std::clamp (((1. - t) * heat + t) * e * 1.15, 0., 1.)));
			};
			const auto alpha = static_cast<std::uint8_t> (std::lround (255. * std::min (1.4 * e, 1.)));
			context->setFillColor (CColor (channel (tint[0]), channel (tint[1]), channel (tint[2]), alpha));
			// Each cell overlaps its right and lower neighbours by 0.6 so that no seams show.
			context->drawRect (CRect (x - side / 160., y - side / 112., x + side / 160. + 0.6,
			                          y + side / 112. + 0.6),
			                   kDrawFilled);
		}
	}
}

void LampView::drawSpectrum (CDrawContext* context, CPoint c, double radius)
{
	if (CGraphicsPath* grid = context->createGraphicsPath ())
	{
		for (double frequency : kGridFrequencies)
		{
			const auto b = static_cast<std::int32_t> (std::log (frequency / 20.) / kLn1000 * 128.);
			grid->beginSubpath (spectrumPoint (c, radius, b, 1.));
			grid->addLine (spectrumPoint (c, radius, b, 0.));
		}
		context->setLineStyle (kLineSolid);
		context->setLineWidth (std::max (0.006 * radius, 1.0));
		context->setFrameColor (tintColour (0., 0.12));
		context->drawGraphicsPath (grid, CDrawContext::kPathStroked, nullptr);
		grid->forget ();
	}

	CGraphicsPath* curve = context->createGraphicsPath ();
	CGraphicsPath* fill = context->createGraphicsPath ();
	if (!curve || !fill)
	{
		if (curve)
			curve->forget ();
		if (fill)
			fill->forget ();
		return;
	}
	curve->beginSubpath (spectrumPoint (c, radius, 0, bands[0]));
	for (std::int32_t b = 1; b < kBandCount; ++b)
		curve->addLine (spectrumPoint (c, radius, b, bands[b]));

	fill->beginSubpath (spectrumPoint (c, radius, 0, 0.));
	for (std::int32_t b = 0; b < kBandCount; ++b)
		fill->addLine (spectrumPoint (c, radius, b, bands[b]));
	for (std::int32_t b = kBandCount - 1; b >= 0; --b)
		fill->addLine (spectrumPoint (c, radius, b, 0.));
	fill->closeSubpath ();

	if (CGradient* gradient = CGradient::create (GradientColorStopMap ()))
	{
		gradient->addColorStop (0.0, tintColour (0., 0.45));
		gradient->addColorStop (1.0, tintColour (0., 0.04));
		context->fillLinearGradient (fill, *gradient, CPoint (c.x, c.y - 0.9 * radius),
		                             CPoint (c.x, c.y + 0.9 * radius), false, nullptr);
		gradient->forget ();
	}

	// Glow first, core last.
	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	const struct
	{
		double width;
		CColor colour;
	} strokes[3] = {
	    {0.06 * radius, tintColour (0., 0.12)},
	    {0.026 * radius, tintColour (0., 0.35)},
	    {std::max (0.011 * radius, 1.2), tintColour (0.55, 0.95)},
	};
	for (const auto& stroke : strokes)
	{
		context->setLineWidth (stroke.width);
		context->setFrameColor (stroke.colour);
		context->drawGraphicsPath (curve, CDrawContext::kPathStroked, nullptr);
	}
	curve->forget ();
	fill->forget ();
}

} // namespace Dovren
