#include "editor/lampcanvas.h"

#include "editor/cairodevice.h"
#include "editor/devicepixels.h"
#include "editor/glassdisc.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"

#if defined(__linux__)
#include "vstgui/lib/platform/linux/cairobitmap.h"
#include <cairo/cairo.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Dovren {

using namespace VSTGUI;

namespace {

// x / 255 rounded, for x up to 255 * 255, as pixman divides.
inline std::uint32_t div255 (std::uint32_t x)
{
	x += 0x80;
	return (x + (x >> 8)) >> 8;
}

// Each byte of x times a / 255, rounded as div255, two bytes at a time in 16-bit lanes.
inline std::uint32_t scaleChannels (std::uint32_t x, std::uint32_t a)
{
	std::uint32_t rb = (x & 0x00ff00ffu) * a + 0x00800080u;
	rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
	std::uint32_t ag = ((x >> 8) & 0x00ff00ffu) * a + 0x00800080u;
	ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
	return rb | ag;
}

// The bytes of x and y added, each saturating at 255.
inline std::uint32_t addChannels (std::uint32_t x, std::uint32_t y)
{
	auto lanes = [] (std::uint32_t a, std::uint32_t b) {
		std::uint32_t t = a + b;
		t |= 0x01000100u - ((t >> 8) & 0x00010001u);
		return t & 0x00ff00ffu;
	};
	return lanes (x & 0x00ff00ffu, y & 0x00ff00ffu) | lanes ((x >> 8) & 0x00ff00ffu, (y >> 8) & 0x00ff00ffu) << 8;
}

// The share of the pixel interval [p, p + 1] inside [lo, hi].
inline double overlap (double p, double lo, double hi)
{
	return std::max (0., std::min (p + 1., hi) - std::max (p, lo));
}


} // namespace

LampCanvas::LampCanvas () = default;
LampCanvas::LampCanvas (const LampCanvas&) {}
LampCanvas::~LampCanvas () = default;

LampCanvas::Premultiplied LampCanvas::premultiply (const CColor& colour)
{
	// cairo keeps a source colour as premultiplied 16-bit channels (scaled by 65536 - 1e-5,
	// truncated) and pixman takes their upper bytes.
	const double a = colour.alpha / 255.;
	auto channel = [a] (std::uint8_t c) {
		return static_cast<std::uint32_t> (c / 255. * a * (65536. - 1e-5)) >> 8;
	};
	return {channel (colour.red), channel (colour.green), channel (colour.blue),
	        static_cast<std::uint32_t> (a * (65536. - 1e-5)) >> 8};
}

// Inline, as it runs once per covered pixel of every shape and a call costs as much as its body.
inline void LampCanvas::blendByte (std::uint32_t& p, const Premultiplied& s, std::uint32_t m)
{
	// Source in coverage, then over the destination, as the image back end composites a span;
	// two channels at a time, each rounded and saturated as div255 and pixman's add do.
	const std::uint32_t source = s.a << 24 | s.r << 16 | s.g << 8 | s.b;
	const std::uint32_t scaled = m == 255 ? source : scaleChannels (source, m);
	p = addChannels (scaled, scaleChannels (p, 255 - (scaled >> 24)));
}

inline void LampCanvas::blend (std::int32_t x, std::int32_t y, const Premultiplied& s, double coverage)
{
	const auto m = static_cast<std::uint32_t> (std::clamp (coverage, 0., 1.) * 255. + 0.5);
	if (m != 0)
		blendByte (pixels[static_cast<std::ptrdiff_t> (y) * stride + x], s, m);
}

#if defined(__linux__)

bool LampCanvas::makeImage (double dx, double dy, double r, double s)
{
	bitmap = nullptr;
	// Whole device pixels around the disc, with one to spare for the antialiased rim.
	const double x0 = std::floor (dx - r) - 1., y0 = std::floor (dy - r) - 1.;
	const double x1 = std::ceil (dx + r) + 1., y1 = std::ceil (dy + r) + 1.;
	auto platform = makeOwned<Cairo::Bitmap> (CPoint (x1 - x0, y1 - y0));
	const Cairo::SurfaceHandle& surface = platform->getSurface ();
	if (!surface || cairo_surface_status (surface) != CAIRO_STATUS_SUCCESS)
		return false;
	renderGlass (surface, dx - x0, dy - y0, r);
	width = cairo_image_surface_get_width (surface);
	height = cairo_image_surface_get_height (surface);
	stride = cairo_image_surface_get_stride (surface) / 4;
	const auto* data = reinterpret_cast<const std::uint32_t*> (cairo_image_surface_get_data (surface));
	glass.resize (static_cast<std::size_t> (width) * height);
	for (std::int32_t y = 0; y < height; ++y)
		std::memcpy (glass.data () + static_cast<std::ptrdiff_t> (y) * width,
		             data + static_cast<std::ptrdiff_t> (y) * stride, sizeof (std::uint32_t) * width);
	column.begin (height);
	for (auto& k : kept)
		k.valid = false;
	rowColours.resize (height);
	// With the bitmap's scale equal to the device's, one bitmap pixel lands on one device pixel,
	// and at whole-pixel offsets cairo copies it without resampling.
	platform->setScaleFactor (s);
	bitmap = makeOwned<CBitmap> (platform);
	shared = SharedPixmap::create (width, height, s);
	if (shared)
		bitmap = shared->bitmap ();
	deviceX = dx;
	deviceY = dy;
	deviceRadius = r;
	scale = s;
	left = x0;
	top = y0;
	return true;
}

bool LampCanvas::begin (CDrawContext* context, const CPoint& centre, double radius)
{
	pixels = nullptr;
	if (!(radius > 0.))
		return false;
	const CGraphicsTransform& t = context->getCurrentTransform ();
	if (!keepsDevicePixelsSquare (t))
		return false;
	CPoint d = centre;
	t.transform (d);
	const double r = radius * t.m11;
	if (!bitmap || d.x != deviceX || d.y != deviceY || r != deviceRadius || t.m11 != scale)
	{
		if (!makeImage (d.x, d.y, r, t.m11))
			return false;
	}
	if (shared)
	{
		shared->waitForServer ();
		pixels = shared->pixels ();
		stride = width;
	}
	else
	{
		auto* platform = static_cast<Cairo::Bitmap*> (bitmap->getPlatformBitmap ().get ());
		cairo_surface_t* surface = platform->getSurface ();
		cairo_surface_flush (surface);
		pixels = reinterpret_cast<std::uint32_t*> (cairo_image_surface_get_data (surface));
		stride = cairo_image_surface_get_stride (surface) / 4;
	}
	for (std::int32_t y = 0; y < height; ++y)
		std::memcpy (pixels + static_cast<std::ptrdiff_t> (y) * stride,
		             glass.data () + static_cast<std::ptrdiff_t> (y) * width, sizeof (std::uint32_t) * width);
	shiftX = t.dx - left;
	shiftY = t.dy - top;
	for (auto& k : kept)
	{
		k.valid = k.valid && k.drawn;
		k.drawn = false;
	}
	return true;
}

void LampCanvas::end (CDrawContext* context)
{
	if (!pixels)
		return;
	pixels = nullptr;
	if (shared)
		shared->changed ();
	else
		// Drops whatever copy of the old contents cairo keeps for the window system.
		cairo_surface_mark_dirty (static_cast<Cairo::Bitmap*> (bitmap->getPlatformBitmap ().get ())->getSurface ());
	CRect dest (left, top, left + width, top + height);
	context->getCurrentTransform ().inverse ().transform (dest);
	context->drawBitmap (bitmap, dest);
}

#else

bool LampCanvas::makeImage (double, double, double, double) { return false; }
bool LampCanvas::begin (CDrawContext*, const CPoint&, double) { return false; }
void LampCanvas::end (CDrawContext*) {}

#endif

void LampCanvas::fillBox (double x0, double y0, double x1, double y1, const CColor& colour)
{
	if (!pixels)
		return;
	const Premultiplied source = premultiply (colour);
	const auto px0 = std::max<std::int32_t> (0, static_cast<std::int32_t> (std::floor (x0)));
	const auto px1 = std::min<std::int32_t> (width - 1, static_cast<std::int32_t> (std::ceil (x1)) - 1);
	const auto py0 = std::max<std::int32_t> (0, static_cast<std::int32_t> (std::floor (y0)));
	const auto py1 = std::min<std::int32_t> (height - 1, static_cast<std::int32_t> (std::ceil (y1)) - 1);
	for (std::int32_t y = py0; y <= py1; ++y)
	{
		const double cy = overlap (y, y0, y1);
		if (px1 < px0)
			continue;
		blend (px0, y, source, cy * overlap (px0, x0, x1));
		if (px1 == px0)
			continue;
		// Between the two edge columns every pixel is covered across its width, so that the
		// row's coverage holds for all of them.
		const auto m = static_cast<std::uint32_t> (std::clamp (cy, 0., 1.) * 255. + 0.5);
		std::uint32_t* row = pixels + static_cast<std::ptrdiff_t> (y) * stride;
		if (m != 0)
			for (std::int32_t x = px0 + 1; x < px1; ++x)
				blendByte (row[x], source, m);
		blend (px1, y, source, cy * overlap (px1, x0, x1));
	}
}

void LampCanvas::Column::begin (std::int32_t rows)
{
	if (last >= first)
	{
		std::fill (partial.begin () + first, partial.begin () + last + 1, 0.f);
		std::fill (steps.begin () + first, steps.begin () + last + 1, 0.f);
	}
	if (static_cast<std::int32_t> (partial.size ()) < rows + 1)
	{
		partial.assign (rows + 1, 0.f);
		steps.assign (rows + 1, 0.f);
	}
	height = rows;
	first = INT_MAX;
	last = INT_MIN;
}

void LampCanvas::Column::add (double top, double bottom, double weight)
{
	top = std::max (top, 0.);
	bottom = std::min (bottom, static_cast<double> (height));
	if (!(bottom > top))
		return;
	const auto iy0 = static_cast<std::int32_t> (top);
	const auto iy1 = std::min (height - 1, static_cast<std::int32_t> (bottom));
	first = std::min (first, iy0);
	last = std::max (last, iy1);
	if (iy0 == iy1)
		partial[iy0] += static_cast<float> ((bottom - top) * weight);
	else
	{
		// The rows strictly between the two ends are covered across the whole sample.
		partial[iy0] += static_cast<float> ((iy0 + 1 - top) * weight);
		partial[iy1] += static_cast<float> ((bottom - iy1) * weight);
		steps[iy0 + 1] += static_cast<float> (weight);
		steps[iy1] -= static_cast<float> (weight);
	}
}

template <typename SourceOfRow>
void LampCanvas::blendColumn (std::int32_t x, SourceOfRow&& sourceOfRow)
{
	float full = 0.f;
	for (std::int32_t y = column.first; y <= column.last; ++y)
	{
		full += column.steps[y];
		blend (x, y, sourceOfRow (y), column.partial[y] + full);
	}
}

namespace {

// The interval of y over which the vertical line at x meets the points within r of the segment
// from a to its end (a capsule with a flat far end, when the far end's disc is left to the next
// segment: still convex, so the meeting is one interval); false when it misses.
bool capsuleSpan (double x, const LampCanvas::Segment& g, double r, double& top, double& bottom)
{
	double lo = INFINITY, hi = -INFINITY;
	// The end discs.
	auto disc = [x, r, &lo, &hi] (const CPoint& p) {
		const double dx = x - p.x;
		if (std::abs (dx) <= r)
		{
			const double h = std::sqrt (r * r - dx * dx);
			lo = std::min (lo, p.y - h);
			hi = std::max (hi, p.y + h);
		}
	};
	disc (g.a);
	if (g.lastDisc)
		disc (g.b);
	// The band between them: points whose projection falls on the segment, within r of its line.
	const CPoint& a = g.a;
	const double dx = g.dx, dy = g.dy, length = g.length;
	if (length > 0.)
	{
		const double ex = x - a.x;
		double bandLo = -INFINITY, bandHi = INFINITY;
		// |ex dy - (y - a.y) dx| <= r length
		if (dx != 0.)
		{
			const double y0 = a.y + (ex * dy - r * length) / dx, y1 = a.y + (ex * dy + r * length) / dx;
			bandLo = std::min (y0, y1);
			bandHi = std::max (y0, y1);
		}
		else if (std::abs (ex) > r)
			bandHi = -INFINITY;
		// 0 <= ex dx + (y - a.y) dy <= length^2
		if (dy != 0.)
		{
			const double y0 = a.y - ex * dx / dy, y1 = a.y + (length * length - ex * dx) / dy;
			bandLo = std::max (bandLo, std::min (y0, y1));
			bandHi = std::min (bandHi, std::max (y0, y1));
		}
		else if (ex * dx < 0. || ex * dx > length * length)
			bandHi = -INFINITY;
		if (bandHi > bandLo)
		{
			lo = std::min (lo, bandLo);
			hi = std::max (hi, bandHi);
		}
	}
	top = lo;
	bottom = hi;
	return hi > lo;
}

} // namespace

template <typename Cover>
void LampCanvas::rasteriseRound (const CPoint* points, std::size_t n, double lineWidth, Cover&& cover)
{
	const double r = 0.5 * lineWidth;
	const double first = points[0].x - r, last = points[n - 1].x + r;
	const auto px0 = std::max<std::int32_t> (0, static_cast<std::int32_t> (std::floor (first)));
	const auto px1 = std::min<std::int32_t> (width - 1, static_cast<std::int32_t> (std::ceil (last)) - 1);
	const std::size_t segments = n > 1 ? n - 1 : 1;
	// A wide stroke's edges are long curves whose coverage error from fewer abscissae stays small
	// (and a wide stroke here is a faint glow): half the samples.
	const std::int32_t samples = lineWidth > 4. ? kColumnSamples / 2 : kColumnSamples;
	// The segments' shapes, the same at every abscissa. Each point's disc belongs to the segment
	// starting there (the last one's to the last segment): the union is the same stroke, with
	// every disc met once instead of twice.
	if (segmentStore.size () < segments)
		segmentStore.resize (segments);
	for (std::size_t i = 0; i < segments; ++i)
	{
		Segment& g = segmentStore[i];
		g.a = points[i];
		g.b = points[std::min (i + 1, n - 1)];
		g.dx = g.b.x - g.a.x;
		g.dy = g.b.y - g.a.y;
		g.length = std::sqrt (g.dx * g.dx + g.dy * g.dy);
		g.lastDisc = i + 1 == segments;
	}
	std::size_t start = 0; // the first segment that can reach the current sample's abscissa
	for (std::int32_t x = px0; x <= px1; ++x)
	{
		column.begin (height);
		for (std::int32_t s = 0; s < samples; ++s)
		{
			const double xs = x + (s + 0.5) / samples;
			// The points rise in x: segments that end left of xs - r never come back.
			while (start + 1 < segments && points[start + 1].x < xs - r)
				++start;
			std::int32_t count = 0;
			for (std::size_t i = start; i < segments && count < kMaxSpans; ++i)
			{
				const Segment& g = segmentStore[i];
				if (g.a.x > xs + r)
					break;
				double top, bottom;
				if (capsuleSpan (xs, g, r, top, bottom))
				{
					spans[count++] = {top, bottom};
				}
			}
			// The stroke is the union of the capsules: merge the overlapping spans.
			std::sort (spans.begin (), spans.begin () + count,
			           [] (const Span& p, const Span& q) { return p.top < q.top; });
			for (std::int32_t k = 0; k < count;)
			{
				double top = spans[k].top, bottom = spans[k].bottom;
				for (++k; k < count && spans[k].top <= bottom; ++k)
					bottom = std::max (bottom, spans[k].bottom);
				column.add (top, bottom, 1. / samples);
			}
		}
		float full = 0.f;
		for (std::int32_t y = column.first; y <= column.last; ++y)
		{
			full += column.steps[y];
			cover (x, y, column.partial[y] + full);
		}
	}
}

void LampCanvas::strokeRound (const CPoint* points, std::size_t n, double lineWidth, const CColor& colour)
{
	if (!pixels || n == 0)
		return;
	const Premultiplied source = premultiply (colour);
	rasteriseRound (points, n, lineWidth,
	                [this, &source] (std::int32_t x, std::int32_t y, double c) { blend (x, y, source, c); });
}

bool LampCanvas::keptStroke (const float* values, std::size_t n, double lineWidth, const CColor& colour)
{
	if (!pixels)
		return false;
	for (auto& k : kept)
	{
		if (!k.valid || k.drawn || k.width != lineWidth || k.values.size () != n ||
		    !std::equal (values, values + n, k.values.begin ()))
			continue;
		// A stroke in colour c with alpha a is c through its coverage scaled by a: the coverage
		// does not depend on the colour.
		const Premultiplied source = premultiply (colour);
		for (const auto& [index, m] : k.cover)
			blendByte (pixels[index], source, m);
		k.drawn = true;
		return true;
	}
	return false;
}

void LampCanvas::strokeRoundKept (const float* values, std::size_t n, const CPoint* points, double lineWidth,
                                  const CColor& colour)
{
	if (!pixels || n == 0)
		return;
	KeptStroke* slot = nullptr;
	for (auto& k : kept)
		if (!k.valid && !k.drawn)
		{
			slot = &k;
			break;
		}
	if (!slot)
	{
		strokeRound (points, n, lineWidth, colour);
		return;
	}
	slot->values.assign (values, values + n);
	slot->width = lineWidth;
	slot->cover.clear ();
	rasteriseRound (points, n, lineWidth, [this, slot] (std::int32_t x, std::int32_t y, double c) {
		const auto m = static_cast<std::uint32_t> (std::clamp (c, 0., 1.) * 255. + 0.5);
		if (m != 0)
			slot->cover.emplace_back (static_cast<std::uint32_t> (y * stride + x), static_cast<std::uint8_t> (m));
	});
	slot->valid = slot->drawn = true;
	const Premultiplied source = premultiply (colour);
	for (const auto& [index, m] : slot->cover)
		blendByte (pixels[index], source, m);
}

void LampCanvas::fillBetween (const CPoint* upper, const CPoint* lower, std::size_t n, double y0, double y1,
                              const CColor& colour0, const CColor& colour1)
{
	if (!pixels || n < 2)
		return;
	// The gradient at each row's pixel centres: channels interpolated unpremultiplied, as
	// pixman's gradient walker does, then premultiplied.
	const double span = y1 - y0;
	for (std::int32_t y = 0; y < height; ++y)
	{
		const double t = span != 0. ? std::clamp ((y + 0.5 - y0) / span, 0., 1.) : 0.;
		auto mix = [t] (std::uint8_t a, std::uint8_t b) { return (a + (b - a) * t) / 255.; };
		const double a = mix (colour0.alpha, colour1.alpha);
		auto channel = [a] (double c) { return static_cast<std::uint32_t> (std::lround (c * a * 255.)); };
		rowColours[y] = {channel (mix (colour0.red, colour1.red)), channel (mix (colour0.green, colour1.green)),
		                 channel (mix (colour0.blue, colour1.blue)), static_cast<std::uint32_t> (std::lround (a * 255.))};
	}
	const double first = upper[0].x, last = upper[n - 1].x;
	const auto px0 = std::max<std::int32_t> (0, static_cast<std::int32_t> (std::floor (first)));
	const auto px1 = std::min<std::int32_t> (width - 1, static_cast<std::int32_t> (std::ceil (last)) - 1);
	std::size_t i = 0;
	for (std::int32_t x = px0; x <= px1; ++x)
	{
		column.begin (height);
		for (std::int32_t s = 0; s < kColumnSamples; ++s)
		{
			const double xs = x + (s + 0.5) / kColumnSamples;
			if (xs < first || xs > last)
				continue;
			while (i + 2 < n && upper[i + 1].x < xs)
				++i;
			const double dx = upper[i + 1].x - upper[i].x;
			const double t = dx > 0. ? (xs - upper[i].x) / dx : 0.;
			const double a = upper[i].y + (upper[i + 1].y - upper[i].y) * t;
			const double b = lower[i].y + (lower[i + 1].y - lower[i].y) * t;
			column.add (std::min (a, b), std::max (a, b), 1. / kColumnSamples);
		}
		blendColumn (x, [this] (std::int32_t y) -> const Premultiplied& { return rowColours[y]; });
	}
}

} // namespace Dovren
