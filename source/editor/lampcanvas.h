// The lamp rendered on the client into one image of device pixels per frame and handed to the
// draw context as a single bitmap, so that the window system copies pixels instead of
// rasterising thousands of rectangles and stroke trapezoids; on X the image is a pixmap of the
// server in shared memory, so that the pixels need not be sent either. The glass under the
// displays is rendered once per place, size and scale and copied in at the start of each frame.
//
// The displays are drawn with rasterisers made for them: boxes with fractional edges; polylines
// with rising abscissae stroked with round caps and joins, that is the points within half the
// line width of the polyline, the union of one capsule per segment; and the region between two
// such polylines filled with a vertical gradient. Both of the latter sample each pixel column at
// eight abscissae, where the shape meets the vertical line in spans whose coverage along y is
// exact. Colours combine as the cairo image back end combines them (premultiplied bytes, source
// over), so that pixels away from edges come out the same.
#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/vstguifwd.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace Dovren {

class SharedPixmap;

class LampCanvas
{
public:
	LampCanvas ();
	~LampCanvas ();
	// A copy starts with no image of its own: sharing one would let two views draw into it.
	LampCanvas (const LampCanvas&);
	LampCanvas& operator= (const LampCanvas&) { return *this; }

	// Starts a frame for the disc of the given centre and radius (in the context's coordinates):
	// false where the context's transform is more than a uniform scale and a shift, or where no
	// image can be made; nothing is drawn then.
	bool begin (VSTGUI::CDrawContext* context, const VSTGUI::CPoint& centre, double radius);
	// Hands the frame to the context.
	void end (VSTGUI::CDrawContext* context);

	// From the context's coordinates to the image's pixels, and a length likewise.
	VSTGUI::CPoint toPixels (const VSTGUI::CPoint& p) const
	{
		return VSTGUI::CPoint (p.x * scale + shiftX, p.y * scale + shiftY);
	}
	double toPixels (double length) const { return length * scale; }

	// Room for n points, kept from frame to frame.
	VSTGUI::CPoint* points (std::size_t n)
	{
		if (pointStore.size () < n)
			pointStore.resize (n);
		return pointStore.data ();
	}

	// The rectangle [x0, x1] x [y0, y1] in pixels, edges anywhere.
	void fillBox (double x0, double y0, double x1, double y1, const VSTGUI::CColor& colour);
	// The polyline through n points (pixels), stroked with round caps and joins.
	void strokeRound (const VSTGUI::CPoint* points, std::size_t n, double width,
	                  const VSTGUI::CColor& colour);
	// The same stroke, remembered under the n values it was drawn from (a trace's samples) until
	// the image changes place or size: keptStroke draws a remembered one again in the given
	// colour and answers false when there is none for these values and this width, and
	// strokeRoundKept draws and remembers one. A stroke remembered but not drawn again for a
	// frame is forgotten at the next frame's begin.
	bool keptStroke (const float* values, std::size_t n, double width, const VSTGUI::CColor& colour);
	void strokeRoundKept (const float* values, std::size_t n, const VSTGUI::CPoint* points, double width,
	                      const VSTGUI::CColor& colour);

	// The region between two polylines of n points each with the same, rising abscissae (the
	// first above the second), filled with a linear gradient from colour0 at y0 to colour1 at y1.
	void fillBetween (const VSTGUI::CPoint* upper, const VSTGUI::CPoint* lower, std::size_t n,
	                  double y0, double y1, const VSTGUI::CColor& colour0,
	                  const VSTGUI::CColor& colour1);

	// Each pixel column is sampled at this many abscissae; at each, the covered share of every
	// pixel row is exact.
	static constexpr std::int32_t kColumnSamples = 8;

	// One segment of a stroked polyline, from a to b; the disc around b is its own only for the
	// last segment.
	struct Segment
	{
		VSTGUI::CPoint a, b;
		double dx, dy, length;
		bool lastDisc;
	};

private:
	struct Premultiplied
	{
		std::uint32_t r, g, b, a;
	};
	static Premultiplied premultiply (const VSTGUI::CColor& colour);
	void blend (std::int32_t x, std::int32_t y, const Premultiplied& source, double coverage);
	void blendByte (std::uint32_t& pixel, const Premultiplied& source, std::uint32_t coverage);
	// Calls cover (x, y, coverage) for each pixel that a round stroke covers.
	template <typename Cover>
	void rasteriseRound (const VSTGUI::CPoint* points, std::size_t n, double width, Cover&& cover);
	bool makeImage (double deviceX, double deviceY, double deviceRadius, double deviceScale);

	VSTGUI::SharedPointer<VSTGUI::CBitmap> bitmap;
	// On X, the frames are written straight into a pixmap of the server instead of the image.
	std::unique_ptr<SharedPixmap> shared;
	std::vector<std::uint32_t> glass; // the glass alone, row after row without padding
	std::uint32_t* pixels {nullptr};  // the frame being drawn, while one is
	std::int32_t width {0}, height {0}, stride {0}; // stride in pixels
	double deviceX {0.}, deviceY {0.}, deviceRadius {0.}, scale {0.};
	double left {0.}, top {0.};
	double shiftX {0.}, shiftY {0.};

	// The covered share of each row of one pixel column, summed over its samples: the two end
	// rows of each span directly, the rows between them as steps (a running sum gives them).
	struct Column
	{
		void begin (std::int32_t rows);
		void add (double top, double bottom, double weight);
		std::vector<float> partial, steps;
		std::int32_t height {0};
		std::int32_t first {INT_MAX}, last {INT_MIN}; // the rows touched since begin
	};
	template <typename SourceOfRow>
	void blendColumn (std::int32_t x, SourceOfRow&& sourceOfRow);

	// Work areas of the rasterisers, grown to the image's size once.
	Column column;
	struct Span
	{
		double top, bottom;
	};
	static constexpr std::int32_t kMaxSpans = 64;
	std::array<Span, kMaxSpans> spans {};
	std::vector<Premultiplied> rowColours;
	std::vector<VSTGUI::CPoint> pointStore;
	std::vector<Segment> segmentStore;

	struct KeptStroke
	{
		std::vector<float> values;
		double width {0.};
		// Pixel index in the image and coverage byte of every pixel the stroke covers.
		std::vector<std::pair<std::uint32_t, std::uint8_t>> cover;
		bool valid {false}, drawn {false};
	};
	std::array<KeptStroke, 8> kept;
};

} // namespace Dovren
