// The edit controller as a host sees it: the parameter table, the processor-state mirror, its own
// state, the editor it creates and the interfaces it answers.
#include "controllerfixture.h"

#include "processor/orvikids.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Converts a UTF-16 String128 to a std::string so that it can be compared with a literal. The
// const_cast is there because UString wraps a writable buffer; the text is only read here. The
// output starts zeroed, which leaves every byte that is not written as a terminator.
std::string ascii (const String128 text)
{
	char out[128] {};
	UString (const_cast<TChar*> (text), 128).toAscii (out, 128);
	return out;
}

//------------------------------------------------------------------------
struct ParameterRow
{
	ParamID id;
	const char* title;
	// In VST3 a step count of 40 means 41 positions, and 0 means a continuous value.
	int32 stepCount;
	// Compared for equality, so an additional flag on a parameter fails as surely as a missing
	// one.
	int32 flags;
};

// The row number is the host's parameter index. The ids are written as numbers instead of being
// taken from ParamIds, so the table does not follow a renumbering of that enum.
const ParameterRow kParameterTable[] = {
    {0, "Silky Highs", 40, ParameterInfo::kCanAutomate},
    {1, "Focused Mids", 40, ParameterInfo::kCanAutomate},
    {2, "Tight Bass", 40, ParameterInfo::kCanAutomate},
    {3, "Lamp Level", 0, ParameterInfo::kIsReadOnly},
    {4, "Output Peak", 0, ParameterInfo::kIsReadOnly},
};

TEST (ControllerParameters, HostSeesTheFiveParametersInTableOrder)
{
	InitialisedController c;
	ASSERT_EQ (c->getParameterCount (), 5);
	for (int32 index = 0; index < 5; ++index)
	{
		const auto& row = kParameterTable[index];
		ParameterInfo info {};
		ASSERT_EQ (c->getParameterInfo (index, info), kResultTrue) << index;
		EXPECT_EQ (info.id, row.id) << index;
		EXPECT_EQ (ascii (info.title), row.title) << index;
		EXPECT_EQ (ascii (info.shortTitle), "") << index;
		EXPECT_EQ (ascii (info.units), "") << index;
		EXPECT_EQ (info.stepCount, row.stepCount) << index;
		EXPECT_EQ (info.flags, row.flags) << index;
		EXPECT_EQ (info.defaultNormalizedValue, 0.0) << index;
		EXPECT_EQ (info.unitId, kRootUnitId) << index;
		EXPECT_EQ (c->getParamNormalized (row.id), 0.0) << index;
	}
	// Index 5 is the first one past the table, so it must be refused.
	ParameterInfo info {};
	EXPECT_EQ (c->getParameterInfo (5, info), kResultFalse);
}

TEST (ControllerParameters, ASecondInitializeFailsAndRegistersNothingMore)
{
	InitialisedController c;
	EXPECT_NE (c->initialize (static_cast<FUnknown*> (c.host.get ())), kResultOk);
	// Registering the table twice would give 10 here.
	EXPECT_EQ (c->getParameterCount (), 5);
}

TEST (ControllerParameters, TerminateKeepsDisplayModeAndReceiveState)
{
	// owned takes over the reference that new returns, so the object outlives terminate and its
	// fields can still be read below.
	auto controller = owned (new OrvikVelmoController);
	controller->initialize (nullptr);
	controller->storeDisplayMode (2);
	// Nonzero values, so that a terminate which cleared these fields to 0 would be noticed.
	controller->historyWrite = 17;
	controller->blocksReceived = 3;
	EXPECT_EQ (controller->terminate (), kResultOk);
	EXPECT_EQ (controller->displayMode, 2);
	EXPECT_EQ (controller->historyWrite, 17);
	EXPECT_EQ (controller->blocksReceived, 3u);
}

//------------------------------------------------------------------------
// Knobs start at step 10 so that "unchanged" is told apart from a restored 0.
constexpr ParamValue kUntouched = 0.25;

struct ComponentStateCase
{
	const char* name;
	std::vector<std::uint8_t> stream;
	tresult result;
	// Normalised values in stream order, each one a step divided by 40: step 8 is 0.2.
	ParamValue knobs[3];
};

// Appends filler to a copy of the bytes. Fewer than four extra bytes make an incomplete int32, and
// since the filler is not zero, a partial read taken for a value would not pass as the expected 0.
std::vector<std::uint8_t> withTail (std::vector<std::uint8_t> bytes, std::size_t extra)
{
	bytes.resize (bytes.size () + extra, 0xAB);
	return bytes;
}

// Each stream lists version, count and three positions; the expected values follow
// readStatePositions, which clamps to 0..count - 1 before it scales. With 41 positions, 57 becomes
// 40 and gives 1.0, and -3 becomes 0. With 81, position 3 gives (3 * 40 + 40) / 80 = 2. Four bytes
// are enough to read the version and so restore zeros, while three bytes fail and leave the knobs
// alone.
const ComponentStateCase kComponentStateCases[] = {
    {"41 positions", int32Bytes ({1, 41, 0, 20, 40}), kResultOk, {0.0, 0.5, 1.0}},
    {"any version", int32Bytes ({-7, 41, 4, 8, 12}), kResultOk, {0.1, 0.2, 0.3}},
    // 5 * 40 / 10 = 20, 10 -> 40, 3 * 40 / 10 = 12 exactly
    {"11 positions", int32Bytes ({1, 11, 5, 10, 3}), kResultOk, {20 / 40.0, 1.0, 12 / 40.0}},
    {"11 positions, 11 clamped to 10", int32Bytes ({1, 11, 11, -1, 0}), kResultOk, {1.0, 0.0, 0.0}},
    {"count 0 reads as 41", int32Bytes ({1, 0, 0, 20, 40}), kResultOk, {0.0, 0.5, 1.0}},
    {"count 1 reads as 41", int32Bytes ({1, 1, 0, 20, 40}), kResultOk, {0.0, 0.5, 1.0}},
    {"count -5 reads as 41", int32Bytes ({1, -5, 8, 20, 40}), kResultOk, {0.2, 0.5, 1.0}},
    {"out of range in 41", int32Bytes ({1, 41, 57, -3, 40}), kResultOk, {1.0, 0.0, 1.0}},
    // 1 * 40 / 80 = 0.5 rounds up, 2 -> 1, 3 * 40 / 80 = 1.5 rounds up
    {"81 positions round half up", int32Bytes ({1, 81, 1, 2, 3}), kResultOk, {1 / 40.0, 1 / 40.0, 2 / 40.0}},
    {"2 positions", int32Bytes ({1, 2, 0, 1, 1}), kResultOk, {0.0, 1.0, 1.0}},
    // (p * 40 + (N - 1) / 2) overflows 32 bits here: 1073741823 * 40 / 2147483646 = 20
    {"largest count", int32Bytes ({1, INT_MAX, INT_MAX - 1, 1073741823, INT_MAX}), kResultOk, {1.0, 0.5, 1.0}},
    // A missing position reads as 0, as the processor reads it.
    {"ends after the first knob", int32Bytes ({1, 41, 8}), kResultOk, {0.2, 0.0, 0.0}},
    {"half a second knob", withTail (int32Bytes ({1, 41, 8}), 2), kResultOk, {0.2, 0.0, 0.0}},
    {"version only: no count, no knobs", int32Bytes ({1}), kResultOk, {0.0, 0.0, 0.0}},
    {"version and count only", int32Bytes ({1, 41}), kResultOk, {0.0, 0.0, 0.0}},
    {"missing count", withTail (int32Bytes ({1}), 3), kResultOk, {0.0, 0.0, 0.0}},
    {"empty stream", {}, kResultFalse, {kUntouched, kUntouched, kUntouched}},
    {"three bytes", {1, 0, 0}, kResultFalse, {kUntouched, kUntouched, kUntouched}},
    {"trailing bytes ignored", withTail (int32Bytes ({1, 41, 1, 2, 3}), 9), kResultOk, {1 / 40.0, 2 / 40.0, 3 / 40.0}},
};

TEST (ControllerComponentState, MapsTheProcessorStreamOntoTheThreeKnobs)
{
	for (const auto& tc : kComponentStateCases)
	{
		// A fresh controller for each row, so that no knob value carries over from the row before.
		InitialisedController c;
		for (ParamID id : {kSilkyHighsId, kFocusedMidsId, kTightBassId})
			c->setParamNormalized (id, kUntouched);
		// The stream holds no meter values, so both meters must keep these numbers whether the
		// stream is accepted or refused.
		c->setParamNormalized (kLampLevelId, 0.125);
		c->setParamNormalized (kOutputPeakId, 0.375);

		auto stream = streamOfBytes (tc.stream);
		EXPECT_EQ (c->setComponentState (stream), tc.result) << tc.name;
		// Steps such as 4 / 40 have no exact binary form, so the knobs are compared to within a
		// few units in the last place; the meter values 0.125 and 0.375 are exact and compared as
		// such.
		EXPECT_DOUBLE_EQ (c->getParamNormalized (kSilkyHighsId), tc.knobs[0]) << tc.name;
		EXPECT_DOUBLE_EQ (c->getParamNormalized (kFocusedMidsId), tc.knobs[1]) << tc.name;
		EXPECT_DOUBLE_EQ (c->getParamNormalized (kTightBassId), tc.knobs[2]) << tc.name;
		EXPECT_EQ (c->getParamNormalized (kLampLevelId), 0.125) << tc.name;
		EXPECT_EQ (c->getParamNormalized (kOutputPeakId), 0.375) << tc.name;
	}
}

TEST (ControllerComponentState, NullStreamIsRefused)
{
	InitialisedController c;
	EXPECT_EQ (c->setComponentState (nullptr), kResultFalse);
}

//------------------------------------------------------------------------
TEST (ControllerState, WritesVersionOneAndTheDisplayModeLittleEndian)
{
	InitialisedController c;
	c->storeDisplayMode (2);
	auto stream = owned (new ResizableMemoryIBStream);
	ASSERT_EQ (c->getState (stream), kResultOk);
	// Two int32 values, lowest byte first: version 1, then mode 2.
	EXPECT_EQ (streamContents (*stream), (std::vector<std::uint8_t> {1, 0, 0, 0, 2, 0, 0, 0}));

	InitialisedController restored;
	// Writing left the position at the end. Without the rewind setState would find no data, still
	// return kResultOk and keep the old mode, so the check of displayMode is the one that proves
	// the round trip.
	stream->rewind ();
	EXPECT_EQ (restored->setState (stream), kResultOk);
	EXPECT_EQ (restored->displayMode, 2);
}

struct ModeCase
{
	std::int32_t stored;
	// In 0..2. For -1 the remainder is -1, plus 3 is 2, and 2 mod 3 stays 2; for -3 the sum is 3,
	// which the second remainder brings back to 0.
	std::int32_t mode;
};

// ((v mod 3) + 3) mod 3 with the truncating remainder.
const ModeCase kModeCases[] = {
    {0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 2}, {-1, 2}, {-2, 1}, {-3, 0},
    {INT_MAX, 1},  // 2147483647 = 3 * 715827882 + 1
    {INT_MIN, 1},  // -2147483648 = 3 * -715827882 - 2
};

TEST (ControllerState, AnyStoredValueLandsOnADisplayMode)
{
	for (const auto& tc : kModeCases)
	{
		// The same value goes in through the stream and through storeDisplayMode, and both ways
		// must end on the same mode.
		InitialisedController viaState;
		auto stream = streamOfInts ({1, tc.stored});
		EXPECT_EQ (viaState->setState (stream), kResultOk);
		EXPECT_EQ (viaState->displayMode, tc.mode) << tc.stored;

		InitialisedController direct;
		direct->storeDisplayMode (tc.stored);
		EXPECT_EQ (direct->displayMode, tc.mode) << tc.stored;
	}
}

TEST (ControllerState, ShortStreamsKeepTheModeAndNullStreamsAreRefused)
{
	// Streams of 0, 4 and 7 bytes: none holds a complete second int32. Even the empty one is
	// accepted here, whereas setComponentState refuses a stream without a version.
	for (const auto& bytes : {std::vector<std::uint8_t> {}, int32Bytes ({1}),
	                          withTail (int32Bytes ({1}), 3)})
	{
		InitialisedController c;
		c->storeDisplayMode (1);
		auto stream = streamOfBytes (bytes);
		EXPECT_EQ (c->setState (stream), kResultOk) << bytes.size ();
		EXPECT_EQ (c->displayMode, 1) << bytes.size ();
	}
	InitialisedController c;
	EXPECT_EQ (c->setState (nullptr), kResultFalse);
	EXPECT_EQ (c->getState (nullptr), kResultFalse);
}

//------------------------------------------------------------------------
// Reads the editor's zoom list, which VST3Editor keeps to itself: a pointer to a protected
// member may be formed in a derived class and applied to any VST3Editor.
struct ZoomListOf : VSTGUI::VST3Editor
{
	static std::vector<double> of (VSTGUI::VST3Editor& editor)
	{
		// The expression names the member through ZoomListOf, but its type is pointer to member of
		// VST3Editor, so it applies to an editor that is not a ZoomListOf. The list is returned as
		// a copy.
		return editor.*(&ZoomListOf::allowedZoomFactors);
	}
};

TEST (ControllerCreateView, EditorOpensAtThreeQuartersWithFourZoomFactors)
{
	InitialisedController c;
	// The caller owns one reference to the returned view and gives it back with release at the
	// end.
	IPlugView* view = c->createView ("editor");
	ASSERT_NE (view, nullptr);
	// The cast adds no reference, so editor is valid only as long as view is held.
	auto* editor = dynamic_cast<VSTGUI::VST3Editor*> (view);
	ASSERT_NE (editor, nullptr);
	EXPECT_EQ (editor->getController (), c.controller.get ());
	EXPECT_EQ (editor->getZoomFactor (), 0.75);
	EXPECT_EQ (ZoomListOf::of (*editor), (std::vector<double> {0.5, 0.75, 1.0, 1.25}));

	// The first view is still alive, so a different address really means a separate object and not
	// reused memory.
	IPlugView* second = c->createView ("editor");
	EXPECT_NE (second, view);
	if (second)
		second->release ();
	view->release ();
}

TEST (ControllerCreateView, AnyOtherNameGivesNoView)
{
	InitialisedController c;
	// The name must match exactly, including case, length and trailing spaces. The list type is
	// spelled out because nullptr would not deduce to the same type as the literals.
	for (const char* name : std::initializer_list<const char*> {"Editor", "EDITOR", "editor ", "edito", "", nullptr})
		EXPECT_EQ (c->createView (name), nullptr) << (name ? name : "(null)");
}

//------------------------------------------------------------------------
TEST (ControllerInterfaces, EveryInterfaceIsTheSameObject)
{
	auto controller = owned (new OrvikVelmoController);
	auto* self = controller.get ();

	struct InterfaceCase
	{
		const TUID& iid;
		// With several base classes each interface can sit at its own address in the object.
		// static_cast applies that offset, and the void pointer keeps the exact address
		// queryInterface has to return.
		void* expected;
	};
	// IPluginBase and FUnknown are each reached through more than one base, so a direct cast would
	// be ambiguous; the inner cast picks the base whose address is expected.
	const InterfaceCase cases[] = {
	    {IDataExchangeReceiver::iid, static_cast<IDataExchangeReceiver*> (self)},
	    {IUnitInfo::iid, static_cast<IUnitInfo*> (self)},
	    {IEditController::iid, static_cast<IEditController*> (self)},
	    {IEditController2::iid, static_cast<IEditController2*> (self)},
	    {IPluginBase::iid, static_cast<IPluginBase*> (static_cast<ComponentBase*> (self))},
	    {IConnectionPoint::iid, static_cast<IConnectionPoint*> (self)},
	    {FUnknown::iid, static_cast<FUnknown*> (static_cast<FObject*> (self))},
	};

	// Ask through the receiver's table too: a secondary table must reach the same object.
	auto* asReceiver = static_cast<IDataExchangeReceiver*> (self);
	for (FUnknown* from : {static_cast<FUnknown*> (static_cast<IEditController*> (self)),
	                       static_cast<FUnknown*> (asReceiver)})
	{
		for (const auto& tc : cases)
		{
			void* obj = nullptr;
			// Fatal on failure, because the release below needs a valid pointer.
			ASSERT_EQ (from->queryInterface (tc.iid, &obj), kResultOk);
			EXPECT_EQ (obj, tc.expected);
			// Gives back the reference that queryInterface added; the count at the end of the test
			// depends on it.
			static_cast<FUnknown*> (obj)->release ();
		}
		// Starts as a non-null value, so the null check below shows that a refused query clears
		// the pointer.
		void* obj = reinterpret_cast<void*> (1);
		EXPECT_EQ (from->queryInterface (IAudioProcessor::iid, &obj), kNoInterface);
		EXPECT_EQ (obj, nullptr);
	}

	// Every hit added exactly one reference, and every release took it again.
	EXPECT_EQ (self->addRef (), 2u);
	// addRef and release return the new count: the one reference held by controller plus this one
	// is 2, then 1 again, which controller drops itself.
	EXPECT_EQ (self->release (), 1u);
}

} // namespace
} // namespace Dovren::Test
