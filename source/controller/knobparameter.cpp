#include "controller/knobparameter.h"

#include "processor/orvikids.h"

#include "pluginterfaces/base/ustring.h"

#include <cmath>
#include <cstdio>

namespace Dovren {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The SDK's UString::scanFloat reads the text as UTF-8 with "%lf" on Linux, but on Windows it
// counts a text without a number as read (swscanf's 0 matches is not its -1), and there the value
// would become 0. So the Linux rule is kept here for both: leading white space skipped, anything
// after the number ignored, false when no number starts the text. Code units beyond ASCII become
// a byte that no number holds, as their UTF-8 bytes are; a lone surrogate has no UTF-8 form and
// rejects the text, as the SDK's conversion does by throwing.
bool scanNumber (const String128 text, double& value)
{
	char bytes[2 * 128] {};
	int32 n = 0;
	for (int32 i = 0; i < 128 && text[i] != 0; ++i)
	{
		const char16 c = text[i];
		if (c < 0x80)
		{
			bytes[n++] = static_cast<char> (c);
			continue;
		}
		if (c >= 0xDC00 && c <= 0xDFFF)
			return false;
		if (c >= 0xD800 && c <= 0xDBFF)
		{
			if (i + 1 >= 128 || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
				return false;
			++i;
		}
		bytes[n++] = '\x80';
	}
	return std::sscanf (bytes, "%lf", &value) == 1;
}

} // namespace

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

	// Read at most 128 code units, the terminator among them: a host text without one inside
	// them is cut here.
	String128 text {};
	for (int32 i = 0; i < 127 && string[i] != 0; ++i)
		text[i] = string[i];

	double parsed = 0.0;
	if (!scanNumber (text, parsed))
		return false;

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
