// A filmstrip knob whose value always sits on a grid of evenly spaced positions: every value it is
// given is snapped, the wheel and the arrow keys move whole positions (Shift for the fine grid),
// and a drag snaps after every movement.
#pragma once

#include "vstgui/lib/controls/cknob.h"

#include <cstdint>

namespace Dovren {

class VelmoKnob : public VSTGUI::CAnimKnob
{
public:
	explicit VelmoKnob (const VSTGUI::CRect& size);
	VelmoKnob (const VelmoKnob& other);

	VSTGUI::CBaseObject* newCopy () const override;
	void onMouseWheelEvent (VSTGUI::MouseWheelEvent& event) override;
	VSTGUI::CMouseEventResult onMouseMoved (VSTGUI::CPoint& where,
	                                        const VSTGUI::CButtonState& buttons) override;
	void onKeyboardEvent (VSTGUI::KeyboardEvent& event) override;
	void setValue (float value) override;

	// Fewer than 2 positions become 2 (the minimum and the maximum).
	void setStepCount (std::int32_t n);
	// A coarse step of 0 or less becomes 1.
	void setCoarseStep (std::int32_t c);
	std::int32_t getStepCount () const { return stepCount; }
	std::int32_t getCoarseStep () const { return coarseStep; }

	// Snaps a normalised value to the fine grid, or to the coarse grid (multiples of coarseStep).
	float quantise (float normalised, bool fine) const;
	// One fine or coarse step in direction -1 or +1, as a complete edit gesture.
	void nudge (std::int32_t direction, bool fine);

protected:
	~VelmoKnob () noexcept override = default;

private:
	std::int32_t stepCount {11};
	std::int32_t coarseStep {1};
};

} // namespace Dovren
