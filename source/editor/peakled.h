// The output-peak indicator: a round LED that is off or lit green, yellow or red from the held
// output peak, drawn from a four-frame bitmap when the UI description gives one, else painted as
// a soft glow under a gradient body.
#pragma once

#include "editor/ledpictures.h"

#include "vstgui/lib/controls/ccontrol.h"

#include <cstdint>

namespace Dovren {

class PeakLed : public VSTGUI::CControl
{
public:
	explicit PeakLed (const VSTGUI::CRect& size);
	PeakLed (const PeakLed& other) = default;

	VSTGUI::CBaseObject* newCopy () const override;
	void draw (VSTGUI::CDrawContext* context) override;
	// Redraws only when the lit state changes.
	void setValue (float value) override;

	// Custom LED centre (relative to the view's top-left corner) and body radius; used only when
	// the radius is above 0. Does not redraw.
	void setLens (const VSTGUI::CPoint& centre, VSTGUI::CCoord radius);

	// -1 off, 0 green, 1 yellow, 2 red.
	std::int32_t getLedState () const { return ledState; }
	const VSTGUI::CPoint& getLensCentre () const { return lensCentre; }
	VSTGUI::CCoord getLensRadius () const { return lensRadius; }

	// The lit state for a normalised "Output Peak" value, (dBFS + 72) / 84.
	static std::int32_t stateForValue (float value);

	// The lit LED of a state (0..2) as two gradient discs, the glow and the body, painted
	// straight into the context: what draw shows, which copies a picture painted by this once
	// per place, size and scale.
	static void paint (VSTGUI::CDrawContext* context, std::int32_t state, const VSTGUI::CPoint& centre,
	                   VSTGUI::CCoord radius);

protected:
	~PeakLed () noexcept override = default;

private:
	VSTGUI::CPoint lensCentre {0., 0.};
	VSTGUI::CCoord lensRadius {0.};
	std::int32_t ledState {-1};
	LedPictures pictures;
};

} // namespace Dovren
