// Registers the creators of the custom views VelmoKnob, LampView and PeakLed with VSTGUI's view
// factory, so that the UI description can place them by class name.
#pragma once

namespace Dovren {

// Safe to call on every controller initialisation: each creator registers itself once; the
// frame-wide default knob mode is set again on every call.
void registerCustomViews ();

} // namespace Dovren
