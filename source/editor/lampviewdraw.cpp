// Painting of the lamp: the glass disc, then the scope, waterfall or spectrum display on it, all
// coloured from the tint.
#include "editor/lampview.h"

#include "controller/controller.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <array>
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

// Point j of a trace of n samples: the trace spans -0.92..+0.92 of the radius, and half the
// disc's chord at u, shrunk a little, bounds the swing; positive samples go up.
CPoint tracePoint (const CPoint& c, double radius, std::int32_t n, std::int32_t j, float sample)
{
	const double u = j * 1.84 / (n - 1) - 0.92;
	const double h = 0.96 * std::sqrt (std::max (0., 1. - u * u));
	const double y = std::clamp (0.8 * sample, -h, h);
	return CPoint (c.x + u * radius, c.y - y * radius);
}

double traceWidth (double radius)
{
	return std::max (0.014 * radius, 1.5);
}

// Calls paint (rectangle, colour) for each waterfall cell that shows, in drawing order.
template <typename Paint>
void forEachWaterfallCell (const LampView& lamp, const CPoint& c, double radius, Paint&& paint)
{
	const double side = 1.84 * radius;
	const double limit = 0.94 * radius;
	const auto& tint = lamp.getTint ();
	const std::int32_t rows = lamp.getWaterfallRows ();
	for (std::int32_t i = 0; i < kWaterfallColumns; ++i)
	{
		// Column 0 shows the oldest row: time runs from left to right.
		const std::int32_t r =
		    (static_cast<std::int32_t> (rows * i / static_cast<double> (kWaterfallColumns)) +
		     lamp.getWaterfallRow ()) %
		    rows;
		const float* row = lamp.getWaterfall ().data () + static_cast<std::ptrdiff_t> (r) * LampView::kBandCount;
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
			const std::int32_t k1 = std::min (k + 1, LampView::kBandCount - 1);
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
			// Each cell overlaps its right and lower neighbours by 0.6 so that no seams show.
			paint (CRect (x - side / 160., y - side / 112., x + side / 160. + 0.6, y + side / 112. + 0.6),
			       CColor (channel (tint[0]), channel (tint[1]), channel (tint[2]), alpha));
		}
	}
}

struct Stroke
{
	double width;
	CColor colour;
};

// The spectrum curve's three strokes: glow first, core last.
std::array<Stroke, 3> spectrumStrokes (const LampView& lamp, double radius)
{
	return {{{0.06 * radius, lamp.tintColour (0., 0.12)},
	         {0.026 * radius, lamp.tintColour (0., 0.35)},
	         {std::max (0.011 * radius, 1.2), lamp.tintColour (0.55, 0.95)}}};
}

std::int32_t gridBand (double frequency)
{
	return static_cast<std::int32_t> (std::log (frequency / 20.) / kLn1000 * 128.);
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

	const std::int32_t mode = controller ? controller->displayMode : 0;
	if (canvas.begin (context, c, radius))
	{
		if (mode == 1)
			paintWaterfall (c, radius);
		else if (mode == 2)
			paintSpectrum (c, radius);
		else
			paintScope (c, radius);
		canvas.end (context);
		return;
	}

	glass.draw (context, c, radius);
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
	context->setLineWidth (traceWidth (radius));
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
			const CPoint point = tracePoint (c, radius, n, j, trace[j]);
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
	forEachWaterfallCell (*this, c, radius, [context] (const CRect& cell, const CColor& colour) {
		context->setFillColor (colour);
		context->drawRect (cell, kDrawFilled);
	});
}

void LampView::drawSpectrum (CDrawContext* context, CPoint c, double radius)
{
	if (CGraphicsPath* grid = context->createGraphicsPath ())
	{
		for (double frequency : kGridFrequencies)
		{
			const std::int32_t b = gridBand (frequency);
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

	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	for (const auto& stroke : spectrumStrokes (*this, radius))
	{
		context->setLineWidth (stroke.width);
		context->setFrameColor (stroke.colour);
		context->drawGraphicsPath (curve, CDrawContext::kPathStroked, nullptr);
	}
	curve->forget ();
	fill->forget ();
}

void LampView::paintScope (CPoint c, double radius)
{
	const double width = canvas.toPixels (traceWidth (radius));
	// Oldest first, so that the newest trace lies on top.
	for (std::int32_t k = 0; k < kTraceCount; ++k)
	{
		const auto& trace = traces[k];
		if (trace.size () < 2)
			continue;
		// A trace is shown for six frames, only its alpha changing: its coverage is kept.
		const CColor colour = tintColour (0.55, kTraceAlpha[k]);
		if (canvas.keptStroke (trace.data (), trace.size (), width, colour))
			continue;
		const auto n = static_cast<std::int32_t> (trace.size ());
		CPoint* points = canvas.points (trace.size ());
		for (std::int32_t j = 0; j < n; ++j)
			points[j] = canvas.toPixels (tracePoint (c, radius, n, j, trace[j]));
		canvas.strokeRoundKept (trace.data (), trace.size (), points, width, colour);
	}
}

void LampView::paintWaterfall (CPoint c, double radius)
{
	forEachWaterfallCell (*this, c, radius, [this] (const CRect& cell, const CColor& colour) {
		// The context fills a rectangle in its own coordinates from half a unit inside its top
		// left corner to its bottom right corner.
		const CPoint a = canvas.toPixels (CPoint (cell.left + 0.5, cell.top + 0.5));
		const CPoint b = canvas.toPixels (cell.getBottomRight ());
		canvas.fillBox (a.x, a.y, b.x, b.y, colour);
	});
}

void LampView::paintSpectrum (CPoint c, double radius)
{
	// The grid: straight lines with butt ends, that is rectangles around them.
	const double gridHalf = canvas.toPixels (std::max (0.006 * radius, 1.0)) / 2.;
	const CColor gridColour = tintColour (0., 0.12);
	for (double frequency : kGridFrequencies)
	{
		const std::int32_t b = gridBand (frequency);
		const CPoint a = canvas.toPixels (spectrumPoint (c, radius, b, 1.));
		const CPoint z = canvas.toPixels (spectrumPoint (c, radius, b, 0.));
		canvas.fillBox (a.x - gridHalf, a.y, z.x + gridHalf, z.y, gridColour);
	}

	CPoint* curve = canvas.points (2 * kBandCount);
	CPoint* base = curve + kBandCount;
	for (std::int32_t b = 0; b < kBandCount; ++b)
	{
		curve[b] = canvas.toPixels (spectrumPoint (c, radius, b, bands[b]));
		base[b] = canvas.toPixels (spectrumPoint (c, radius, b, 0.));
	}
	canvas.fillBetween (curve, base, kBandCount, canvas.toPixels (CPoint (c.x, c.y - 0.9 * radius)).y,
	                    canvas.toPixels (CPoint (c.x, c.y + 0.9 * radius)).y, tintColour (0., 0.45),
	                    tintColour (0., 0.04));
	for (const auto& stroke : spectrumStrokes (*this, radius))
		canvas.strokeRound (curve, kBandCount, canvas.toPixels (stroke.width), stroke.colour);
}

} // namespace Dovren
