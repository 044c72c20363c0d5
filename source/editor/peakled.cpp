/*
 * Turns a normalised peak value into an LED state and shows it. setValue derives the state through
 * stateForValue and stores it; a later draw reads it and shows either a bitmap frame or painted
 * discs. The painted route hands paint to the picture cache as a callback, and draw calls paint
 * directly when the cache reports that it drew nothing.
 */
#include "editor/peakled.h"

#include "editor/radialfill.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cgradient.h"
#include "vstgui/lib/cgraphicspath.h"

#include <algorithm>
#include <cstdint>

namespace Dovren {

using namespace VSTGUI;

namespace {

struct Rgb
{
	std::uint8_t r, g, b;
};

constexpr Rgb kStateColours[3] = {
    {70, 230, 90},  // green
    {250, 210, 50}, // yellow
    {255, 60, 50},  // red
};

std::uint8_t lighten (std::uint8_t c, double k)
{
	// Moves the channel by the fraction k of its distance to 255 and drops the decimals: 70 with k
	// = 0.75 gives 208. A k from 0 to 1 keeps the result within a byte.
	return static_cast<std::uint8_t> ((255. - c) * k + c);
}

CColor lightened (const Rgb& base, double k, std::uint8_t alpha)
{
	return CColor (lighten (base.r, k), lighten (base.g, k), lighten (base.b, k), alpha);
}

struct Stop
{
	double offset;
	CColor colour;
};

// One radial-gradient disc. A path or gradient that cannot be made skips only this disc.
void fillDisc (CDrawContext* context, const CPoint& centre, CCoord radius, const Stop (&stops)[3])
{
	CGraphicsPath* path = context->createGraphicsPath ();
	CGradient* gradient = CGradient::create (GradientColorStopMap ());
	if (path && gradient)
	{
		path->addEllipse (
		    CRect (centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius));
		for (const Stop& stop : stops)
			gradient->addColorStop (stop.offset, stop.colour);
		fillRadialDisc (context, path, *gradient, centre, radius);
	}
	// Path and gradient are each owned here and released separately, since one may exist where the
	// other could not be made.
	if (gradient)
		gradient->forget ();
	if (path)
		path->forget ();
}

// The glow's radius, as a multiple of the body's.
constexpr double kGlowScale = 3.2;

} // namespace

PeakLed::PeakLed (const CRect& size) : CControl (size, nullptr, 0, nullptr)
{
	setTransparency (true);
	setMouseEnabled (false);
}

CBaseObject* PeakLed::newCopy () const
{
	return new PeakLed (*this);
}

void PeakLed::setLens (const CPoint& centre, CCoord radius)
{
	lensCentre = centre;
	lensRadius = radius;
}

std::int32_t PeakLed::stateForValue (float value)
{
	if (value <= 1e-6f)
		return -1;
	// For example, 0.5 gives -30 dB and green, 0.8 gives -4.8 dB and yellow, 0.9 gives 3.6 dB and
	// red. A NaN fails every comparison and ends as off.
	const double dB = static_cast<double> (value) * 84. - 72.;
	if (dB > 0.)
		return 2;
	if (dB >= -12.)
		return 1;
	if (dB >= -48.)
		return 0;
	return -1;
}

void PeakLed::setValue (float value)
{
	CControl::setValue (value);
	// The state follows the value as the binding passes it, not the clamped stored value.
	const std::int32_t state = stateForValue (value);
	if (state == ledState)
		return;
	ledState = state;
	invalid ();
}

void PeakLed::draw (CDrawContext* context)
{
	setDirty (false);

	if (auto* frames = dynamic_cast<CMultiFrameBitmap*> (getDrawBackground ()))
	{
		// Frame 0 is the off picture, so states -1..2 select frames 0..3; unlike the painted LED,
		// the bitmap is drawn in the off state too.
		frames->drawFrame (context, static_cast<std::uint16_t> (ledState + 1),
		                   getViewSize ().getTopLeft ());
		return;
	}
	if (ledState < 0)
		return;

	const CRect& size = getViewSize ();
	CPoint centre;
	CCoord r;
	if (lensRadius > 0.)
	{
		centre = CPoint (size.left + lensCentre.x, size.top + lensCentre.y);
		r = lensRadius;
	}
	else
	{
		centre = CPoint (size.left + 0.5 * size.getWidth (), size.top + 0.5 * size.getHeight ());
		r = 0.2 * std::min (size.getWidth (), size.getHeight ());
	}
	context->setDrawMode (kAntiAliasing | kNonIntegralMode);
	// The glow radius given here has to match the one paint uses, as it tells the cache how far
	// the picture reaches.
	if (!pictures.draw (context, ledState, centre, r, kGlowScale * r, &PeakLed::paint))
		paint (context, ledState, centre, r);
}

void PeakLed::paint (CDrawContext* context, std::int32_t state, const CPoint& centre, CCoord r)
{
	if (state < 0 || state > 2)
		return;
	const Rgb& base = kStateColours[state];
	context->setDrawMode (kAntiAliasing | kNonIntegralMode);
	// In both stop lists alpha must not fall toward the centre, because the nested discs used on
	// Linux reproduce the gradient exactly only then.
	const Stop glow[3] = {
	    {0.0, CColor (base.r, base.g, base.b, 150)},
	    {0.3, CColor (base.r, base.g, base.b, 70)},
	    {1.0, CColor (base.r, base.g, base.b, 0)},
	};
	fillDisc (context, centre, kGlowScale * r, glow);
	const Stop body[3] = {
	    {0.0, lightened (base, 0.75, 255)},
	    {0.55, lightened (base, 0.15, 255)},
	    {1.0, CColor (base.r, base.g, base.b, 230)},
	};
	fillDisc (context, centre, r, body);
}

} // namespace Dovren
