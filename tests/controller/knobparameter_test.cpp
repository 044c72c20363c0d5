// Display and parsing of the three stepped controls, reached as a host reaches them: through the
// controller's getParamStringByValue and getParamValueByString.
#include "controllerfixture.h"

#include "processor/orvikids.h"

#include "pluginterfaces/base/ustring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string display (OrvikVelmoController& c, ParamID id, ParamValue v)
{
	String128 text {};
	EXPECT_EQ (c.getParamStringByValue (id, v, text), kResultTrue);
	char ascii[128] {};
	UString (text, 128).toAscii (ascii, 128);
	return ascii;
}

std::vector<TChar> utf16 (const std::string& s)
{
	std::vector<TChar> t (s.begin (), s.end ());
	t.push_back (0);
	return t;
}

struct DisplayCase
{
	ParamValue value;
	const char* shown;
};

// Steps are value * 40 rounded half up, shown as steps / 4 with two decimals.
const DisplayCase kDisplayCases[] = {
    {0.0, "0.00"},
    {1.0 / 80.0, "0.25"},                     // halfway between steps 0 and 1 shows the upper step
    {1.0 / 80.0 - 1e-9, "0.00"},          // just below halfway
    {0.3, "3.00"},
    {0.5, "5.00"},
    {39.5 / 40.0, "10.00"},
    {1.0, "10.00"},
    {-0.2, "0.00"},
    {1.3, "10.00"},
    {1e300, "10.00"},
    {-1e300, "0.00"},
    {std::numeric_limits<double>::quiet_NaN (), "0.00"},
    {std::numeric_limits<double>::infinity (), "10.00"},
};

TEST (KnobParameterDisplay, ShowsTheNearestStepInDisplayUnitsOnEveryKnob)
{
	InitialisedController c;
	for (ParamID id : {kSilkyHighsId, kFocusedMidsId, kTightBassId})
		for (const auto& tc : kDisplayCases)
			EXPECT_EQ (display (*c, id, tc.value), tc.shown) << "id " << id << " value " << tc.value;
}

struct ParseCase
{
	const char* text;
	ParamValue parsed;
};

// Text is read in display units 0..10: step = lround (number * 4), clamped to 0..40.
const ParseCase kParseCases[] = {
    {"5", 0.5},
    {"2.6", 0.25},      // 10.4 -> step 10
    {"2.63", 0.275},    // 10.52 -> step 11
    {"0.125", 0.025},   // 0.5 -> step 1: the half goes away from zero
    {"-3", 0.0},
    {"12", 1.0},
    {" 7.5 dB", 0.75},  // leading blank skipped, trailing text ignored
    {"\t10", 1.0},
    {"9.9", 1.0},       // 39.6 -> step 40
    {"1e9", 1.0},       // far beyond 32-bit steps
    {"-1e300", 0.0},
    {"inf", 1.0},
    {"-inf", 0.0},
    {"nan", 0.0},
};

TEST (KnobParameterParsing, ReadsDisplayUnitsOntoTheFortySteps)
{
	InitialisedController c;
	for (const auto& tc : kParseCases)
	{
		ParamValue v = -1.0;
		auto text = utf16 (tc.text);
		EXPECT_EQ (c->getParamValueByString (kFocusedMidsId, text.data (), v), kResultTrue) << tc.text;
		EXPECT_DOUBLE_EQ (v, tc.parsed) << tc.text;
	}
}

TEST (KnobParameterParsing, IgnoresTextBeyondAsciiAfterTheNumber)
{
	InitialisedController c;
	struct Case
	{
		std::vector<TChar> text;
		ParamValue parsed;
	};
	Case cases[] = {
	    {{'5', ' ', 0x00B5, 's', 0}, 0.5},            // "5 µs"
	    {{'7', '.', '5', 0xD83D, 0xDE00, 0}, 0.75},   // an emoji, a surrogate pair, after the number
	};
	for (auto& tc : cases)
	{
		ParamValue v = -1.0;
		EXPECT_EQ (c->getParamValueByString (kFocusedMidsId, tc.text.data (), v), kResultTrue);
		EXPECT_DOUBLE_EQ (v, tc.parsed);
	}
}

TEST (KnobParameterParsing, RejectsTextWithoutANumberAndLeavesTheValueAlone)
{
	InitialisedController c;
	std::vector<std::vector<TChar>> texts = {utf16 ("abc"), utf16 (""), utf16 ("dB 5"),
	                                         utf16 ("   ")};
	// A lone surrogate cannot be converted to UTF-8, wherever it stands.
	texts.push_back ({0xD800, '5', 0});
	texts.push_back ({'5', 0xDC00, 0});
	// Beyond ASCII nothing is white space or part of a number: a no-break space, an emoji.
	texts.push_back ({0x00A0, '5', 0});
	texts.push_back ({0xD83D, 0xDE00, '5', 0});
	for (auto& text : texts)
	{
		ParamValue v = 0.625;
		EXPECT_EQ (c->getParamValueByString (kTightBassId, text.data (), v), kResultFalse);
		EXPECT_EQ (v, 0.625);
	}
	ParamValue v = 0.625;
	EXPECT_EQ (c->getParamValueByString (kTightBassId, nullptr, v), kResultFalse);
	EXPECT_EQ (v, 0.625);
}

TEST (KnobParameterParsing, StopsAtTheEndOfAnUnterminatedString128)
{
	InitialisedController c;
	// Exactly 128 code units on the heap with no terminator: reading beyond is caught by ASan.
	std::vector<TChar> text (128, '1');
	ParamValue v = 0.0;
	EXPECT_EQ (c->getParamValueByString (kSilkyHighsId, text.data (), v), kResultTrue);
	EXPECT_EQ (v, 1.0);
}

TEST (KnobParameterParsing, ReadsBackEveryStepThatItShows)
{
	InitialisedController c;
	for (int k = 0; k <= kKnobSteps; ++k)
	{
		ParamValue value = k / 40.0;
		String128 text {};
		ASSERT_EQ (c->getParamStringByValue (kSilkyHighsId, value, text), kResultTrue);
		ParamValue back = -1.0;
		ASSERT_EQ (c->getParamValueByString (kSilkyHighsId, text, back), kResultTrue);
		EXPECT_EQ (back, value) << "step " << k;
	}
}

} // namespace
} // namespace Dovren::Test
