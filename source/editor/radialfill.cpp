#include "editor/radialfill.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>

namespace Dovren {

using namespace VSTGUI;

CColor gradientColourAt (const CGradient& gradient, double offset)
{
	const auto& stops = gradient.getColorStops ();
	if (stops.empty ())
		return CColor (0, 0, 0, 0);
	auto upper = stops.lower_bound (offset);
	if (upper == stops.begin ())
		return upper->second;
	if (upper == stops.end ())
		return std::prev (upper)->second;
	auto lower = std::prev (upper);
	const double span = upper->first - lower->first;
	const double t = span > 0. ? (offset - lower->first) / span : 1.;
	auto mix = [t] (std::uint8_t a, std::uint8_t b) {
		return static_cast<std::uint8_t> (std::lround (a + (b - a) * t));
	};
	const CColor& a = lower->second;
	const CColor& b = upper->second;
	return CColor (mix (a.red, b.red), mix (a.green, b.green), mix (a.blue, b.blue),
	               mix (a.alpha, b.alpha));
}

#if defined(__linux__)

void fillRadialDisc (CDrawContext* context, CGraphicsPath*, const CGradient& gradient,
                     const CPoint& centre, CCoord radius)
{
	if (!(radius > 0.))
		return;
	// About one ring per pixel of radius: finer rings would not change a pixel.
	const double scale = std::max (1., context->getScaleFactor ());
	const auto rings = static_cast<int> (std::clamp (std::ceil (radius * scale), 1., 512.));
	auto disc = [&centre] (double r) {
		return CRect (centre.x - r, centre.y - r, centre.x + r, centre.y + r);
	};
	for (int k = 0; k < rings; ++k)
	{
		CGraphicsPath* ring = context->createGraphicsPath ();
		if (!ring)
			return;
		ring->addEllipse (disc (radius * (k + 1) / rings));
		// Even-odd filling leaves the inner disc out, so that translucent rings never overlap.
		if (k > 0)
			ring->addEllipse (disc (radius * k / rings));
		// The innermost ring takes the centre's colour and the outermost the rim's.
		const double offset = rings > 1 ? static_cast<double> (k) / (rings - 1) : 0.;
		context->setFillColor (gradientColourAt (gradient, offset));
		context->drawGraphicsPath (ring, CDrawContext::kPathFilledEvenOdd, nullptr);
		ring->forget ();
	}
}

#else

void fillRadialDisc (CDrawContext* context, CGraphicsPath* path, const CGradient& gradient,
                     const CPoint& centre, CCoord radius)
{
	context->fillRadialGradient (path, gradient, centre, radius, CPoint (0, 0), false, nullptr);
}

#endif

} // namespace Dovren
