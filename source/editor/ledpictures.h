// The lit pictures of a self-drawn LED, each painted once per place, size and scale into an image
// of device pixels and then copied: the LED's gradient discs cost the window system thousands of
// trapezoids each time they are painted, while the picture depends only on the state, the
// LED's centre and radius in device pixels and the context's scale factor. On X the image is
// copied into a pixmap of the server, which then composites it itself.
#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/vstguifwd.h"

#include <array>
#include <cstdint>

namespace Dovren {

class LedPictures
{
public:
	// Paints the picture of a state (0..2) into a context, at a centre and body radius in the
	// context's coordinates.
	using Painter = void (*) (VSTGUI::CDrawContext* context, std::int32_t state,
	                          const VSTGUI::CPoint& centre, VSTGUI::CCoord radius);

	LedPictures () = default;
	// A copy starts empty: its pictures are made when it is first drawn.
	LedPictures (const LedPictures&) {}
	LedPictures& operator= (const LedPictures&) { return *this; }

	// Draws the picture of the state, whose glow reaches glowRadius from the centre, painting it
	// first where this place, size or scale has none yet. False where the context's transform is
	// more than a uniform scale and a shift, or where no image can be made: nothing is drawn then.
	bool draw (VSTGUI::CDrawContext* context, std::int32_t state, const VSTGUI::CPoint& centre,
	           VSTGUI::CCoord radius, VSTGUI::CCoord glowRadius, Painter paint);

private:
	std::array<VSTGUI::SharedPointer<VSTGUI::CBitmap>, 3> pictures;
	double deviceX {0.}, deviceY {0.}, deviceRadius {0.}, scale {0.}, scaleFactor {0.};
	double left {0.}, top {0.}, right {0.}, bottom {0.};
};

} // namespace Dovren
