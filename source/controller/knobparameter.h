// The parameter class of the three stepped controls: 40 steps, shown as 0.00..10.00 in steps of
// 0.25 and read back from text in the same units.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace Dovren {

class KnobParameter : public Steinberg::Vst::Parameter
{
public:
	KnobParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID id);
	~KnobParameter () override;

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const override;
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const override;
};

} // namespace Dovren
