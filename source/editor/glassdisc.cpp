/*
 * Draws the shaded disc by one of two routes. On Linux, draw maps the centre and radius to device
 * pixels, has renderGlass fill a bitmap when that geometry differs from the stored one, and copies
 * the bitmap to the context. A transform that fails the square-pixel test, or a surface that can't
 * be had, sends the draw through drawThroughContext instead, the only route on other platforms.
 */
#include "editor/glassdisc.h"

#include "editor/radialfill.h"
#include "editor/devicepixels.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"
#include "vstgui/lib/cgraphicstransform.h"

#if defined(__linux__)
#include "vstgui/lib/platform/linux/cairobitmap.h"
#include <cairo/cairo.h>
#endif

#include <cmath>

namespace Dovren {

using namespace VSTGUI;

namespace {

// renderGlass repeats these two colours as fractions of 255; change both together, or the two
// routes shade differently.
constexpr CColor kCentreColour (12, 13, 13, 255);
constexpr CColor kRimColour (6, 7, 7, 255);

// Through the context's own radial gradient: exact where the platform draws one.
void drawThroughContext (CDrawContext* context, const CPoint& c, double radius)
{
	CGraphicsPath* path = context->createGraphicsPath ();
	CGradient* gradient = CGradient::create (GradientColorStopMap ());
	// If either object is missing nothing is painted, and the other is still released below.
	if (path && gradient)
	{
		path->addEllipse (CRect (c.x - radius, c.y - radius, c.x + radius, c.y + radius));
		gradient->addColorStop (0.0, kCentreColour);
		gradient->addColorStop (1.0, kRimColour);
		fillRadialDisc (context, path, *gradient, c, radius);
	}
	if (gradient)
		gradient->forget ();
	if (path)
		path->forget ();
}

} // namespace

#if defined(__linux__)

void renderGlass (cairo_surface_t* surface, double cx, double cy, double r)
{
	cairo_t* cr = cairo_create (surface);
	// SOURCE replaces the pixels, alpha included; painting transparent black with OVER would leave
	// old contents in place.
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba (cr, 0., 0., 0., 0.);
	cairo_paint (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
	cairo_pattern_t* gradient = cairo_pattern_create_radial (cx, cy, 0., cx, cy, r);
	cairo_pattern_add_color_stop_rgb (gradient, 0., 12. / 255., 13. / 255., 13. / 255.);
	cairo_pattern_add_color_stop_rgb (gradient, 1., 6. / 255., 7. / 255., 7. / 255.);
	cairo_set_source (cr, gradient);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_BEST);
	cairo_arc (cr, cx, cy, r, 0., 2. * M_PI);
	cairo_fill (cr);
	cairo_pattern_destroy (gradient);
	cairo_destroy (cr);
	cairo_surface_flush (surface);
}

void GlassDisc::draw (CDrawContext* context, const CPoint& centre, double radius)
{
	// Written as a negation so that a NaN radius is turned away too.
	if (!(radius > 0.))
		return;
	const CGraphicsTransform& t = context->getCurrentTransform ();
	if (!keepsDevicePixelsSquare (t))
	{
		drawThroughContext (context, centre, radius);
		return;
	}
	CPoint d = centre;
	t.transform (d);
	const double r = radius * t.m11;
	if (!bitmap || d.x != deviceX || d.y != deviceY || r != deviceRadius || t.m11 != scale)
	{
		// Dropped first, so that after a failed surface the next draw finds no bitmap and tries
		// again.
		bitmap = nullptr;
		// Whole device pixels around the disc, with one to spare for the antialiased rim.
		const double x0 = std::floor (d.x - r) - 1., y0 = std::floor (d.y - r) - 1.;
		// With d.x = 100.5 and r = 20.25, x0 is 79 and x1 is 122: 43 pixels wide, the centre at
		// 21.5.
		const double x1 = std::ceil (d.x + r) + 1., y1 = std::ceil (d.y + r) + 1.;
		auto platform = makeOwned<Cairo::Bitmap> (CPoint (x1 - x0, y1 - y0));
		const Cairo::SurfaceHandle& surface = platform->getSurface ();
		if (!surface)
		{
			drawThroughContext (context, centre, radius);
			return;
		}
		renderGlass (surface, d.x - x0, d.y - y0, r);
		// With the bitmap's scale equal to the device's, one bitmap pixel lands on one device
		// pixel, and at whole-pixel offsets cairo copies it without resampling.
		platform->setScaleFactor (t.m11);
		bitmap = makeOwned<CBitmap> (platform);
		deviceX = d.x;
		deviceY = d.y;
		deviceRadius = r;
		scale = t.m11;
		left = x0;
		top = y0;
	}
	const double x1 = left + bitmap->getPlatformBitmap ()->getSize ().x;
	const double y1 = top + bitmap->getPlatformBitmap ()->getSize ().y;
	CRect dest (left, top, x1, y1);
	// The context applies its transform again when drawing, so the device rectangle is taken back
	// first: at scale 2, 43 pixels become 21.5 units.
	t.inverse ().transform (dest);
	context->drawBitmap (bitmap, dest);
}

#else

void GlassDisc::draw (CDrawContext* context, const CPoint& centre, double radius)
{
	drawThroughContext (context, centre, radius);
}

#endif

} // namespace Dovren
