// The lamp's glass: an opaque disc shaded by a radial gradient from (12, 13, 13) at the centre to
// (6, 7, 7) at the rim.
#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cpoint.h"
#include "vstgui/lib/vstguifwd.h"

#if defined(__linux__)
typedef struct _cairo_surface cairo_surface_t;
#endif

namespace Dovren {

#if defined(__linux__)
// Clears the image surface and paints the disc of centre (cx, cy) and radius r, in its pixels.
void renderGlass (cairo_surface_t* surface, double cx, double cy, double r);
#endif

class GlassDisc
{
public:
	// Paints the disc of the given centre and radius (in the context's coordinates). On Linux,
	// where VSTGUI's cairo back end draws no radial gradient, the disc is rendered once with
	// cairo's own radial gradient into a bitmap of device pixels and then copied, pixel for
	// pixel, for as long as its place on the device and its size stay the same.
	void draw (VSTGUI::CDrawContext* context, const VSTGUI::CPoint& centre, double radius);

private:
	VSTGUI::SharedPointer<VSTGUI::CBitmap> bitmap;
	double deviceX {0.}, deviceY {0.}, deviceRadius {0.}, scale {0.};
	double left {0.}, top {0.};
};

} // namespace Dovren
