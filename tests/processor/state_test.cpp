// The processor state stream: five little-endian int32 values (version, position count, three
// positions), read as far as it goes, with positions clamped and rescaled to 41 positions.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cstdint>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using Steps = std::array<std::int32_t, 3>;

Steps processorSteps (const DrivenProcessor& p)
{
	return {p.processor->knobSteps[0], p.processor->knobSteps[1], p.processor->knobSteps[2]};
}

// The state as getState writes it.
std::vector<std::uint8_t> stateBytes (DrivenProcessor& p)
{
	auto stream = owned (new MemoryStream);
	EXPECT_EQ (p.component ().getState (stream), kResultOk);
	return bytesOf (*stream);
}

TEST (ProcessorState, GetStateWritesVersionCountAndTheStepsLittleEndian)
{
	DrivenProcessor p;
	auto block = p.start ();
	// 0.25 of the 40 intervals is step 10 (0x0A) and 1.0 is step 40 (0x28); the middle knob gets
	// no point and stays at 0. The 0x29 in the second value is the count, 41.
	block->addInput (kSilkyHighsId, 0.25);
	block->addInput (kTightBassId, 1.0);
	// The points reach the steps through process, so a block has to run before the state is read.
	block->run (p.audio (), 64);
	const std::vector<std::uint8_t> expected {0x01, 0, 0, 0, 0x29, 0, 0, 0, 0x0A, 0, 0, 0,
	                                          0x00, 0, 0, 0, 0x28, 0, 0, 0};
	EXPECT_EQ (stateBytes (p), expected);
}

TEST (ProcessorState, NullStreamsAreRefused)
{
	DrivenProcessor p;
	EXPECT_EQ (p.component ().getState (nullptr), kResultFalse);
	EXPECT_EQ (p.component ().setState (nullptr), kResultFalse);
}

struct StateCase
{
	const char* name;
	// Raw bytes rather than int32 values, so a case can end in the middle of one.
	std::vector<std::uint8_t> stream;
	tresult result;
	Steps steps; // after the call; the processor starts from 7, 7, 7
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo (const StateCase& c, std::ostream* os)
{
	*os << c.name;
}

class SetState : public ::testing::TestWithParam<StateCase>
{
};

TEST_P (SetState, ReadsAsFarAsItGoesClampsAndRescales)
{
	const auto& c = GetParam ();
	DrivenProcessor p;
	// Starting from 7, 7, 7 tells a position that was reset to 0 from one that was left alone.
	// ASSERT, because the expectations below mean nothing without that start.
	ASSERT_EQ (p.component ().setState (int32Stream ({1, 41, 7, 7, 7})), kResultOk);
	EXPECT_EQ (p.component ().setState (byteStream (c.stream)), c.result);
	EXPECT_EQ (processorSteps (p), c.steps);
	// What the host reads back is what is now in force.
	const auto& s = c.steps;
	// The version goes out as 1 and the count as 41 whatever came in: {1, 11, 5, 3, 10} is written
	// back as {1, 41, 20, 12, 40}.
	EXPECT_EQ (stateBytes (p), int32Bytes ({1, 41, s[0], s[1], s[2]}));
}

constexpr std::int32_t kMaxInt = 2147483647;

// A position is clamped to 0..count - 1, then multiplied by 40 / (count - 1) and rounded, halves
// up: with 81 positions, 1 gives 0.5 and so 1, 3 gives 1.5 and so 2. Counts below 2 leave no
// interval to divide by and are taken as 41. Once the version is readable the call succeeds, and
// positions that are missing or cut short become 0, not the old 7; without a whole version nothing
// changes.
INSTANTIATE_TEST_SUITE_P (
    Table, SetState,
    ::testing::Values (
        StateCase {"VersionIgnoredPositionsClamped", int32Bytes ({7, 41, 5, 50, -3}), kResultOk, {5, 40, 0}},
        StateCase {"ElevenPositions", int32Bytes ({1, 11, 5, 3, 10}), kResultOk, {20, 12, 40}},
        StateCase {"ElevenPositionsClampedFirst", int32Bytes ({1, 11, 11, -1, 1}), kResultOk, {40, 0, 4}},
        StateCase {"EightyOnePositionsHalvesUp", int32Bytes ({1, 81, 1, 2, 3}), kResultOk, {1, 1, 2}},
        StateCase {"TwoPositions", int32Bytes ({1, 2, 0, 1, 5}), kResultOk, {0, 40, 40}},
        StateCase {"CountZeroMeans41", int32Bytes ({1, 0, 10, 20, 30}), kResultOk, {10, 20, 30}},
        StateCase {"CountOneMeans41", int32Bytes ({1, 1, 10, 20, 41}), kResultOk, {10, 20, 40}},
        StateCase {"NegativeCountMeans41", int32Bytes ({1, -5, 10, 20, 30}), kResultOk, {10, 20, 30}},
        // A count beyond what 32-bit arithmetic could rescale: half way is 20, the end 40.
        StateCase {"LargestCount", int32Bytes ({1, kMaxInt, kMaxInt / 2, kMaxInt - 1, 1 << 30}), kResultOk, {20, 40, 20}},
        StateCase {"OnePositionMissing", int32Bytes ({1, 41, 12, 13}), kResultOk, {12, 13, 0}},
        StateCase {"OnlyVersionAndCount", int32Bytes ({1, 41}), kResultOk, {0, 0, 0}},
        StateCase {"OnlyVersion", int32Bytes ({1}), kResultOk, {0, 0, 0}},
        StateCase {"TornPosition", {1, 0, 0, 0, 41, 0, 0, 0, 9, 0, 0, 0, 3, 0}, kResultOk, {9, 0, 0}},
        StateCase {"LongerStream", int32Bytes ({1, 41, 1, 2, 3, 4, 5}), kResultOk, {1, 2, 3}},
        StateCase {"Empty", {}, kResultFalse, {7, 7, 7}},
        StateCase {"TornVersion", {1, 0}, kResultFalse, {7, 7, 7}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorState, GetStateThenSetStateRestoresTheSteps)
{
	DrivenProcessor source;
	auto block = source.start ();
	block->addInput (kSilkyHighsId, 13.0 / 40.0);
	block->addInput (kFocusedMidsId, 27.0 / 40.0);
	block->addInput (kTightBassId, 39.0 / 40.0);
	block->run (source.audio (), 64);
	auto stream = owned (new MemoryStream);
	ASSERT_EQ (source.component ().getState (stream), kResultOk);

	DrivenProcessor target;
	// getState leaves the stream position behind the last byte; without the rewind setState would
	// find nothing to read, as in the Empty case.
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	ASSERT_EQ (target.component ().setState (stream), kResultOk);
	EXPECT_EQ (processorSteps (target), (Steps {13, 27, 39}));
	EXPECT_EQ (stateBytes (target), stateBytes (source));
}

TEST (ProcessorState, RestoredStepsReachTheEngineAtTheNextBlock)
{
	DrivenProcessor p;
	auto block = p.start ();
	ASSERT_EQ (p.component ().setState (int32Stream ({1, 41, 40, 20, 10})), kResultOk);
	// A host that passes no parameter changes at all.
	block->data.numSamples = 64;
	// run would set its own input queue again, so process is called directly with both pointers
	// null.
	block->data.inputParameterChanges = nullptr;
	block->data.outputParameterChanges = nullptr;
	p.audio ().process (block->data);
	const auto& engine = p.processor->engine;
	EXPECT_EQ (engine.knobSteps[0], 40);
	EXPECT_EQ (engine.knobSteps[1], 20);
	EXPECT_EQ (engine.knobSteps[2], 10);
	EXPECT_EQ (engine.targetGainDb[0], 16.25);
}

TEST (ProcessorState, StateRestoredBeforeActivationTakesEffectAtOnce)
{
	DrivenProcessor p;
	p.setup ();
	// Must come before activate; the next test restores after a block has run and gets a glide
	// instead.
	ASSERT_EQ (p.component ().setState (int32Stream ({1, 41, 40, 0, 40})), kResultOk);
	p.activate ();
	auto block = p.block (32);
	block->run (p.audio (), 32);
	// No glide: the first smoothing step after activation lands on the targets.
	EXPECT_EQ (p.processor->engine.gainDb[0], 16.25);
	EXPECT_EQ (p.processor->engine.gainDb[2], 15.0);
}

TEST (ProcessorState, RestoredStepsGlideWhileProcessing)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 32});
	block->run (p.audio (), 32);
	ASSERT_EQ (p.component ().setState (int32Stream ({1, 41, 40, 0, 0})), kResultOk);
	block->run (p.audio (), 32);
	// Strictly between the limits after 32 samples: above 0 the glide has begun, below 16.25, the
	// target for step 40, it has not finished.
	const double gain = p.processor->engine.gainDb[0];
	EXPECT_GT (gain, 0.0);
	EXPECT_LT (gain, 16.25);
}

} // namespace
} // namespace Dovren::Test
