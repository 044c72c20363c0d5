#include "editor/ledpictures.h"

#include "editor/cairodevice.h"
#include "editor/devicepixels.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgraphicstransform.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/platform/iplatformbitmap.h"

#include <algorithm>
#include <cmath>

namespace Dovren {

using namespace VSTGUI;

#if defined(__linux__)

bool LedPictures::draw (CDrawContext* context, std::int32_t state, const CPoint& centre, CCoord radius,
                        CCoord glowRadius, Painter paint)
{
	if (state < 0 || state >= static_cast<std::int32_t> (pictures.size ()) || !(radius > 0.))
		return false;
	const CGraphicsTransform& t = context->getCurrentTransform ();
	if (!keepsDevicePixelsSquare (t))
		return false;
	const double factor = context->getScaleFactor ();
	if (!(factor > 0.))
		return false;
	CPoint d = centre;
	t.transform (d);
	const double r = radius * t.m11;
	if (d.x != deviceX || d.y != deviceY || r != deviceRadius || t.m11 != scale || factor != scaleFactor)
	{
		for (auto& picture : pictures)
			picture = nullptr;
		// Whole device pixels around the glow, with one to spare for its antialiased rim.
		const double reach = std::max (radius, glowRadius) * t.m11;
		left = std::floor (d.x - reach) - 1.;
		top = std::floor (d.y - reach) - 1.;
		right = std::ceil (d.x + reach) + 1.;
		bottom = std::ceil (d.y + reach) + 1.;
		deviceX = d.x;
		deviceY = d.y;
		deviceRadius = r;
		scale = t.m11;
		scaleFactor = factor;
	}
	auto& picture = pictures[static_cast<std::size_t> (state)];
	if (!picture)
	{
		// The image has the context's scale factor, so that the painting sees the same one (the
		// gradient's steps follow it); the transform then carries the context's own scale and
		// puts the image's corner at the origin.
		auto image = COffscreenContext::create (CPoint ((right - left) / factor, (bottom - top) / factor), factor);
		if (!image)
			return false;
		image->beginDraw ();
		{
			CDrawContext::Transform place (
			    *image, CGraphicsTransform (t.m11 / factor, 0., 0., t.m22 / factor, (t.dx - left) / factor,
			                                (t.dy - top) / factor));
			paint (image, state, centre, radius);
		}
		image->endDraw ();
		CBitmap* painted = image->getBitmap ();
		if (!painted || !painted->getPlatformBitmap ())
			return false;
		// With the bitmap's scale equal to the device's, one bitmap pixel lands on one device
		// pixel, and at whole-pixel offsets it is copied without resampling.
		painted->getPlatformBitmap ()->setScaleFactor (t.m11);
		picture = serverCopy (*painted);
		if (!picture)
			picture = painted;
	}
	CRect dest (left, top, right, bottom);
	t.inverse ().transform (dest);
	context->drawBitmap (picture, dest);
	return true;
}

#else

// Elsewhere the platform's draw context fills each gradient disc natively, in one call.
bool LedPictures::draw (CDrawContext*, std::int32_t, const CPoint&, CCoord, CCoord, Painter)
{
	return false;
}

#endif

} // namespace Dovren
