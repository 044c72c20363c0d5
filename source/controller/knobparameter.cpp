#include "controller/knobparameter.h"

#include "processor/orvikids.h"

#include "pluginterfaces/base/ustring.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace Dovren {

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
KnobParameter::KnobParameter (const TChar* title, ParamID id)
{
	if (title)
		UString (info.title, str16BufferSize (String128)).assign (title);
	info.id = id;
	info.shortTitle[0] = 0;
	info.units[0] = 0;
	info.stepCount = kKnobSteps;
	info.defaultNormalizedValue = 0.0;
	info.unitId = kRootUnitId;
	info.flags = ParameterInfo::kCanAutomate;
	setNormalized (0.0);
}

//------------------------------------------------------------------------
KnobParameter::~KnobParameter () = default;

//------------------------------------------------------------------------
void KnobParameter::toString (ParamValue valueNormalized, String128 string) const
{
	// The step that the processor plays for this value.
	const int32 steps = knobStep (valueNormalized);
	char text[32];
	std::snprintf (text, sizeof (text), "%.2f", steps * 10.0 / 40.0);
	UString (string, str16BufferSize (String128)).fromAscii (text);
}

//------------------------------------------------------------------------
bool KnobParameter::fromString (const TChar* string, ParamValue& valueNormalized) const
{
	if (!string)
		return false;

	// The SDK's scanner reads up to the terminator, so a host text without one inside 128 code
	// units is cut here; and its UTF-16 conversion throws on a lone surrogate, which must not
	// leave this call.
	String128 text {};
	for (int32 i = 0; i < 127 && string[i] != 0; ++i)
		text[i] = string[i];

	double parsed = 0.0;
	try
	{
		if (!UString (text, str16BufferSize (String128)).scanFloat (parsed))
			return false;
	}
	catch (const std::exception&)
	{
		return false;
	}

	// Out-of-range numbers, infinities and NaN are clamped before rounding, so lround only ever
	// sees 0..40; NaN reads as step 0.
	double d = parsed / 10.0 * kKnobSteps;
	int32 steps = 0;
	if (d >= kKnobSteps)
		steps = kKnobSteps;
	else if (d > 0.0)
		steps = static_cast<int32> (std::lround (d));
	valueNormalized = steps / static_cast<double> (kKnobSteps);
	return true;
}

} // namespace Dovren
