#include "editor/radialfill.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

namespace {

struct Premultiplied
{
	double r, g, b, a;
};

Premultiplied premultiply (const CColor& c)
{
	const double a = c.alpha / 255.;
	return {c.red / 255. * a, c.green / 255. * a, c.blue / 255. * a, a};
}

std::uint8_t toByte (double unit)
{
	return static_cast<std::uint8_t> (std::lround (std::clamp (unit, 0., 1.) * 255.));
}

} // namespace

// Nested discs, painted from the rim inward. Each disc's colour is chosen so that it, laid over
// everything painted before it, gives the gradient's colour at its radius; so the result does not
// depend on what lies underneath, and an antialiased disc edge blends the two neighbouring
// gradient colours by coverage, which leaves no seams (annuli with two antialiased edges would).
// Exact while the gradient's alpha does not fall toward the centre, as for the LED and the glass.
void fillRadialDisc (CDrawContext* context, CGraphicsPath*, const CGradient& gradient,
                     const CPoint& centre, CCoord radius)
{
	if (!(radius > 0.))
		return;
	// About one disc per pixel of radius: finer steps would not change a pixel.
	const double scale = std::max (1., context->getScaleFactor ());
	const auto steps = static_cast<int> (std::clamp (std::ceil (radius * scale), 1., 512.));
	Premultiplied painted {0., 0., 0., 0.};
	for (int k = steps - 1; k >= 0; --k)
	{
		// The outermost disc takes the rim's colour and the innermost the centre's.
		const double offset = steps > 1 ? static_cast<double> (k) / (steps - 1) : 0.;
		const Premultiplied target = premultiply (gradientColourAt (gradient, offset));
		// source over painted == target: a = (T.a - P.a) / (1 - P.a), rgb = T - P (1 - a).
		double a = painted.a < 1. ? (target.a - painted.a) / (1. - painted.a) : 1.;
		a = std::clamp (a, 0., 1.);
		if (target.a >= 1.)
			a = 1.;
		auto channel = [a] (double t, double p) {
			return std::clamp (t - p * (1. - a), 0., a);
		};
		const Premultiplied source {channel (target.r, painted.r), channel (target.g, painted.g),
		                            channel (target.b, painted.b), a};
		const CColor colour = a > 0. ? CColor (toByte (source.r / a), toByte (source.g / a),
		                                       toByte (source.b / a), toByte (a))
		                             : CColor (0, 0, 0, 0);
		const Premultiplied drawn = premultiply (colour);
		painted = {drawn.r + painted.r * (1. - drawn.a), drawn.g + painted.g * (1. - drawn.a),
		           drawn.b + painted.b * (1. - drawn.a), drawn.a + painted.a * (1. - drawn.a)};
		if (colour.alpha == 0)
			continue;

		CGraphicsPath* disc = context->createGraphicsPath ();
		if (!disc)
			return;
		const double r = radius * (k + 1) / steps;
		disc->addEllipse (CRect (centre.x - r, centre.y - r, centre.x + r, centre.y + r));
		context->setFillColor (colour);
		context->drawGraphicsPath (disc, CDrawContext::kPathFilled, nullptr);
		disc->forget ();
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
