#include "editor/velmoknob.h"

#include "vstgui/lib/events.h"

#include <algorithm>
#include <cmath>

namespace Dovren {

using namespace VSTGUI;

namespace {

// NaN must not reach the float-to-integer conversions below; it counts as the low end.
float clampUnit (float x)
{
	if (!(x >= 0.f))
		return 0.f;
	return x > 1.f ? 1.f : x;
}

} // namespace

VelmoKnob::VelmoKnob (const CRect& size) : CAnimKnob (size, nullptr, -1, nullptr)
{
	setWheelInc (0.1f); // one position of the default 11-position grid
	setInverseBitmap (false);
}

VelmoKnob::VelmoKnob (const VelmoKnob& other)
: CAnimKnob (other), stepCount (other.stepCount), coarseStep (other.coarseStep)
{
}

CBaseObject* VelmoKnob::newCopy () const
{
	return new VelmoKnob (*this);
}

void VelmoKnob::setStepCount (std::int32_t n)
{
	if (n < 2)
		n = 2;
	stepCount = n;
	setWheelInc (1.f / static_cast<float> (n - 1));
	// A stepped knob's filmstrip runs from the minimum upwards; the UI description may still turn
	// inversion back on, since the base knob's attributes are applied after ours.
	setInverseBitmap (false);
}

void VelmoKnob::setCoarseStep (std::int32_t c)
{
	coarseStep = c <= 0 ? 1 : c;
}

float VelmoKnob::quantise (float normalised, bool fine) const
{
	const std::int32_t e = stepCount - 1;
	const std::int32_t s = fine ? 1 : coarseStep;
	const float x = clampUnit (normalised);
	const auto k = static_cast<std::int32_t> (
	    std::floor (x * static_cast<float> (e) / static_cast<float> (s) + 0.5f));
	const std::int32_t i = std::clamp (k * s, std::int32_t {0}, e);
	return static_cast<float> (i) / static_cast<float> (e);
}

void VelmoKnob::setValue (float value)
{
	const float min = getMin ();
	const float range = getMax () - min;
	if (range <= 0.f)
	{
		CControl::setValue (value);
		return;
	}
	const std::int32_t e = stepCount - 1;
	const float t = clampUnit ((value - min) / range);
	const auto k = std::clamp (
	    static_cast<std::int32_t> (std::floor (t * static_cast<float> (e) + 0.5f)),
	    std::int32_t {0}, e);
	CControl::setValue (static_cast<float> (k) / static_cast<float> (e) * range + min);
}

void VelmoKnob::nudge (std::int32_t direction, bool fine)
{
	if (direction == 0)
		return;
	const std::int32_t e = stepCount - 1;
	const std::int32_t s = fine ? 1 : coarseStep;
	// Snap first, so that a coarse step from between two coarse positions lands on the grid.
	const float current = quantise (getValueNormalized (), fine);
	const float target =
	    current + static_cast<float> (direction * s) / static_cast<float> (e);
	const float next = quantise (target, fine);
	// The host sees one gesture per step, also at either end where the value stays put.
	beginEdit ();
	setValueNormalized (next);
	if (isDirty ())
	{
		invalid ();
		valueChanged ();
	}
	endEdit ();
}

void VelmoKnob::onMouseWheelEvent (MouseWheelEvent& event)
{
	const bool fine = event.modifiers.has (ModifierKey::Shift);
	if (event.deltaY > 0.)
		nudge (+1, fine);
	else if (event.deltaY < 0.)
		nudge (-1, fine);
	event.consumed = true;
}

void VelmoKnob::onKeyboardEvent (KeyboardEvent& event)
{
	if (event.type != EventType::KeyDown)
		return;
	std::int32_t direction = 0;
	switch (event.virt)
	{
		case VirtualKey::Left:
		case VirtualKey::Down: direction = -1; break;
		case VirtualKey::Up:
		case VirtualKey::Right: direction = +1; break;
		default: return;
	}
	nudge (direction, event.modifiers.has (ModifierKey::Shift));
	event.consumed = true;
}

CMouseEventResult VelmoKnob::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	const CMouseEventResult result = CAnimKnob::onMouseMoved (where, buttons);
	if (result != kMouseEventHandled)
		return result;
	const float min = getMin ();
	const float range = getMax () - min;
	if (range <= 0.f)
		return result;
	const bool fine = (buttons & kZoomModifier) != 0;
	const float snapped = quantise ((getValue () - min) / range, fine) * range + min;
	if (snapped == getValue ())
		return result;
	// The base knob has already reported the continuous value; report the snapped one after it.
	// The drag's begin/end edit pair belongs to the base's mouse-down and mouse-up.
	CControl::setValue (snapped);
	if (isDirty ())
	{
		invalid ();
		valueChanged ();
	}
	return result;
}

} // namespace Dovren
