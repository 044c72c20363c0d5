// Class IDs, parameter tags and the knob steps, shared by the processor, the controller, the
// factory and the editor.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace Dovren {

// Each including unit holds its own copy of both IDs; all copies are equal.
static const Steinberg::FUID kProcessorUID (0x4B9E2D71, 0xA6034C58, 0x9E17F3B2, 0x5C80D64A);
static const Steinberg::FUID kControllerUID (0xD3527A0E, 0x61BF4E93, 0x8A2C05F7, 0x3E94B1C6);

enum ParamIds : Steinberg::Vst::ParamID
{
	kSilkyHighsId = 0,
	kFocusedMidsId = 1,
	kTightBassId = 2,
	kLampLevelId = 3,
	kOutputPeakId = 4,
};

// Knob positions run 0..40; the normalised value of a control is steps / 40.
constexpr int kKnobSteps = 40;

// The knob step that a normalised value stands for, wherever one is turned into the other: the
// nearest step, halves upward. Clamped before the cast, which for values in [0, 1] gives
// trunc (value * 40 + 0.5) exactly and keeps a NaN (step 0) or an infinity from reaching it.
inline Steinberg::int32 knobStep (double normalized)
{
	double step = normalized * kKnobSteps + 0.5;
	if (!(step >= 0.0))
		step = 0.0;
	if (step > kKnobSteps)
		step = kKnobSteps;
	return static_cast<Steinberg::int32> (step);
}

} // namespace Dovren
