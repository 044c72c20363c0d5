// The process call: parameter intake, channel layouts and blocks of every length. With all knobs
// at step 0 the engine passes its input through bit for bit, so the expected outputs below follow
// from the input alone; the meters are in meters_test.cpp.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Reads the step the engine itself holds, as opposed to the processor's own knobSteps. Checking
// both copies shows that a block really handed the value over, not just that the processor stored
// it.
std::int32_t engineStep (const DrivenProcessor& p, int i)
{
	return p.processor->engine.knobSteps[i];
}

TEST (ProcessorProcess, OnlyTheLastPointOfAQueueCounts)
{
	// The fixture connects a collector and initialises the processor but does not set up or
	// activate it; start does both and returns buffers that fit the buses.
	DrivenProcessor p;
	auto block = p.start ();
	// A step is value * 40 + 0.5, truncated. The three points here would give 4, 20 and 40, and
	// only the last may survive, whatever its sample offset within the block.
	block->addInput (kSilkyHighsId, 0.1, 0);
	block->addInput (kSilkyHighsId, 0.5, 100);
	block->addInput (kSilkyHighsId, 1.0, 200);
	block->addInput (kTightBassId, 0.5, 0);
	block->addInput (kTightBassId, 0.25, 300);
	EXPECT_EQ (block->run (p.audio (), 512), kResultOk);
	EXPECT_EQ (p.processor->knobSteps[0], 40);
	// No queue was added for this knob, so it must keep its initial step while its neighbours
	// change.
	EXPECT_EQ (p.processor->knobSteps[1], 0);
	// The last point is 0.25: 0.25 * 40 + 0.5 = 10.5, which truncates to 10. The earlier point at
	// 0.5 would have left 20.
	EXPECT_EQ (p.processor->knobSteps[2], 10);
	EXPECT_EQ (engineStep (p, 0), 40);
	EXPECT_EQ (engineStep (p, 2), 10);
}

struct StepCase
{
	// Becomes the suffix of the generated test name, so it must be unique in the table and hold
	// only characters GoogleTest accepts there.
	const char* name;
	ParamValue value;
	std::int32_t step;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the value on failure
// instead of the raw bytes of the struct.
void PrintTo (const StepCase& c, std::ostream* os)
{
	*os << "value " << c.value;
}

class ValueToStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (ValueToStep, NearestStepHalvesUpwardClamped)
{
	DrivenProcessor p;
	auto block = p.start ();
	block->addInput (kFocusedMidsId, GetParam ().value);
	block->run (p.audio (), 64);
	EXPECT_EQ (p.processor->knobSteps[1], GetParam ().step);
	EXPECT_EQ (engineStep (p, 1), GetParam ().step);
}

// NaN needs its own row because it compares false with both bounds, so a plain range check lets it
// through, and converting it to an integer is undefined in C++.
INSTANTIATE_TEST_SUITE_P (Table, ValueToStep,
                          ::testing::Values (StepCase {"Half", 0.5, 20},              // 20.5 before truncation
                                             StepCase {"OneStep", 0.0125, 1},         // 1.0
                                             StepCase {"JustBelowOneStep", 0.012, 0}, // 0.98
                                             StepCase {"Full", 1.0, 40},
                                             StepCase {"AboveFull", 1.2, 40},         // 48.5, clamped
                                             StepCase {"Negative", -0.1, 0},          // -3.5 truncates to -3, clamped
                                             StepCase {"Zero", 0.0, 0},
                                             StepCase {"ExactlyOnStep15", 0.3625, 15}, // 15.0
                                             StepCase {"NotANumber", std::nan (""), 0}), // from a broken host
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorProcess, OtherIdsAreIgnoredAndTheEngineStillGetsTheSteps)
{
	DrivenProcessor p;
	auto block = p.start ();
	// Restored steps are held until a block hands them to the engine.
	p.processor->setState (int32Stream ({1, 41, 8, 16, 24}));
	// The engine must still be at 0 here; otherwise the checks after the block could not tell the
	// block's hand-over from one made by setState.
	ASSERT_EQ (engineStep (p, 0), 0);
	// The value 1.0 would turn into step 40, far from the restored 8, 16 and 24, so an id mistaken
	// for a knob would show. No knob queue is present, which proves that the hand-over does not
	// depend on a knob change.
	for (ParamID id : {ParamID (kLampLevelId), ParamID (kOutputPeakId), ParamID (7)})
		block->addInput (id, 1.0);
	block->run (p.audio (), 64);
	EXPECT_EQ (p.processor->knobSteps[0], 8);
	EXPECT_EQ (p.processor->knobSteps[1], 16);
	EXPECT_EQ (p.processor->knobSteps[2], 24);
	EXPECT_EQ (engineStep (p, 0), 8);
	EXPECT_EQ (engineStep (p, 1), 16);
	EXPECT_EQ (engineStep (p, 2), 24);
}

// Hosts may call process with zero samples just to flush parameters. The knob change must reach
// the engine, while audio, flags, meters and scope state stay as they were.
TEST (ProcessorProcess, EmptyBlockAppliesParametersAndTouchesNothingElse)
{
	DrivenProcessor p;
	auto block = p.start ();
	block->fillInput (0.5f);
	// A marker that differs from the input's 0.5, so both a pass-through and a clearing of the
	// buffer would be noticed.
	block->fillOutput (7.0f);
	block->data.outputs[0].silenceFlags = 3;
	block->addInput (kSilkyHighsId, 1.0);
	EXPECT_EQ (block->run (p.audio (), 0), kResultOk);
	EXPECT_EQ (engineStep (p, 0), 40);
	EXPECT_EQ (block->out (0)[0], 7.0f);
	EXPECT_EQ (block->out (1)[0], 7.0f);
	EXPECT_EQ (block->data.outputs[0].silenceFlags, 3u);
	EXPECT_EQ (block->outputChanges.getParameterCount (), 0);
	EXPECT_EQ (p.processor->scopeWrite, 0u);
	EXPECT_EQ (p.processor->scopeCounter, 0);
	// The engine has not run: no smoothing step has moved band 0 yet.
	EXPECT_EQ (p.processor->engine.gainDb[0], 0.0);
}

// Covers two shapes in turn: an input bus with zero channels, then no output bus at all. The
// checks stand after both calls because neither may leave a trace.
TEST (ProcessorProcess, BlockWithoutChannelsOrBusesIsSkipped)
{
	DrivenProcessor p;
	auto block = p.start ();
	block->fillOutput (7.0f);
	block->data.outputs[0].silenceFlags = 3;

	ProcessData& d = block->data;
	const int32 inputChannels = d.inputs[0].numChannels;
	d.inputs[0].numChannels = 0;
	block->run (p.audio (), 64);
	// Put back before the second call, so that it tests only the missing output bus.
	d.inputs[0].numChannels = inputChannels;

	const int32 numOutputs = d.numOutputs;
	d.numOutputs = 0;
	block->run (p.audio (), 64);
	d.numOutputs = numOutputs;

	EXPECT_EQ (block->out (0)[0], 7.0f);
	EXPECT_EQ (d.outputs[0].silenceFlags, 3u);
	// Even both blocks together, 128 samples, are too short to trigger a scope send at 48 kHz. A
	// counted block would therefore leave a nonzero counter instead of one reset by a send.
	EXPECT_EQ (p.processor->scopeCounter, 0);
}

TEST (ProcessorProcess, SilenceFlagsAreCleared)
{
	DrivenProcessor p;
	auto block = p.start ();
	// Bits 0 and 1 mark the left and right channels as silent. A host may skip a channel so
	// marked, so a stale flag could mute real output.
	block->data.outputs[0].silenceFlags = 3;
	block->run (p.audio (), 64);
	EXPECT_EQ (block->data.outputs[0].silenceFlags, 0u);
}

// Gives neighbouring samples different values, so a shifted, swapped or repeated sample fails the
// comparison. Each value is computed from its index, so rounding errors do not add up along the
// ramp.
void fillRamp (float* samples, int32 n, float start, float step)
{
	for (int32 i = 0; i < n; ++i)
		samples[i] = start + step * static_cast<float> (i);
}

TEST (ProcessorProcess, MonoInputFeedsBothEngineChannels)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 256, SpeakerArr::kMono, SpeakerArr::kStereo});
	ASSERT_EQ (block->inputChannels (), 1);
	fillRamp (block->in (0), 256, -0.5f, 1.0f / 256.0f);
	block->run (p.audio (), 256);
	for (int32 i = 0; i < 256; ++i)
	{
		// Exact comparison is valid because the knobs are at step 0. Both outputs are compared
		// with the single input channel.
		ASSERT_EQ (block->out (0)[i], block->in (0)[i]) << i;
		ASSERT_EQ (block->out (1)[i], block->in (0)[i]) << i;
	}
}

TEST (ProcessorProcess, MonoOutputIsTheMeanOfBothEngineChannels)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 256, SpeakerArr::kStereo, SpeakerArr::kMono});
	ASSERT_EQ (block->outputChannels (), 1);
	// The ramps differ in start and slope, so copying one channel cannot pass for the mean: at
	// sample 0 the mean is (0.5 - 0.25) * 0.5 = 0.125.
	fillRamp (block->in (0), 256, 0.5f, -0.001f);
	fillRamp (block->in (1), 256, -0.25f, 0.003f);
	block->run (p.audio (), 256);
	for (int32 i = 0; i < 256; ++i)
		ASSERT_EQ (block->out (0)[i], (block->in (0)[i] + block->in (1)[i]) * 0.5f) << i;
}

TEST (ProcessorProcess, ThreeOutputChannelsGetOnlyTheFirstTwoWritten)
{
	DrivenProcessor p;
	p.setup ({48000.0, 128});
	p.activate ();
	std::vector<float> inL (128), inR (128), outs[3];
	fillRamp (inL.data (), 128, 0.1f, 0.001f);
	fillRamp (inR.data (), 128, -0.1f, 0.002f);
	for (auto& o : outs)
		o.assign (128, 9.0f);
	// The bus structures keep only pointers to these arrays and vectors, so all of them must stay
	// alive until process returns.
	float* inputs[2] = {inL.data (), inR.data ()};
	float* outputs[3] = {outs[0].data (), outs[1].data (), outs[2].data ()};
	// A host that passes more output channels than the bus has: built by hand, because
	// HostProcessData follows the bus.
	AudioBusBuffers inBus {};
	inBus.numChannels = 2;
	inBus.channelBuffers32 = inputs;
	AudioBusBuffers outBus {};
	outBus.numChannels = 3;
	outBus.channelBuffers32 = outputs;
	// Everything not set below stays zero or null, including the parameter change lists, so
	// process also has to cope without them here.
	ProcessData data {};
	data.numSamples = 128;
	data.numInputs = 1;
	data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	EXPECT_EQ (p.audio ().process (data), kResultOk);
	EXPECT_EQ (outs[0], inL);
	EXPECT_EQ (outs[1], inR);
	// The third buffer must still hold its marker in every sample.
	EXPECT_EQ (outs[2], std::vector<float> (128, 9.0f));
}

// --- Blocks longer than announced --------------------------------------------------------

struct OversizeCase
{
	const char* name;
	// Passed to setup as the largest block, and also the length of the pieces that the conforming
	// host sends.
	int32 announced;
	// Samples per call of the oversized host. It need not be a multiple of the announced size; the
	// last piece is then shorter.
	int32 hostBlock;
	SpeakerArrangement input;
	SpeakerArrangement output;
};

void PrintTo (const OversizeCase& c, std::ostream* os)
{
	*os << c.name;
}

class OversizedBlock : public ::testing::TestWithParam<OversizeCase>
{
};

// What one processor played, and what a host showed for its meters after each host call.
struct Session
{
	// Indexed by output channel and joined over all blocks, so the two sessions compare sample by
	// sample however they were cut. With a mono output the second vector stays empty.
	std::vector<float> played[2];
	ShownMeters meters;
	std::vector<float> shownPeak;
	std::vector<float> shownLamp;

	// Must run after each block and before the next, which overwrites the output buffers.
	void take (HostBlock& block, int32 n)
	{
		for (int32 c = 0; c < block.outputChannels (); ++c)
			played[c].insert (played[c].end (), block.out (c), block.out (c) + n);
		meters.take (block);
	}

	// Called once per host call, not per piece. The conforming session may update its meters
	// several times in that span, and only the last value corresponds to what the oversized call
	// reports.
	void endCall ()
	{
		shownPeak.push_back (meters.peak);
		shownLamp.push_back (meters.lamp);
	}
};

// A host that hands blocks longer than it announced gets what the same audio gives in blocks of
// the announced size: the same output, meters and scope blocks, without growing anything.
TEST_P (OversizedBlock, IsProcessedInPiecesOfTheAnnouncedSize)
{
	const auto& c = GetParam ();
	const ProcessorSetup setup {48000.0, c.announced, c.input, c.output};
	DrivenProcessor oversized;
	DrivenProcessor conforming;
	// The second argument sizes the buffers for the long block, while setup still announces the
	// smaller size.
	auto big = oversized.start (setup, c.hostBlock);
	auto small = conforming.start (setup, c.announced);

	// Knobs up, so that where a block starts shows in the engine's gain glide and sub-blocks.
	const ParamValue knobs[3] = {1.0, 0.5, 0.25};
	// The fixed seed repeats the same noise on each run, so a failure can be reproduced.
	std::mt19937 rng (5);
	std::uniform_real_distribution<float> sample (-0.7f, 0.7f);
	Session a;
	Session b;
	// Three calls, so that the gain glide, meter state and scope count left by one call are
	// carried into the next.
	for (int k = 0; k < 3; ++k)
	{
		std::vector<float> in[2];
		for (auto& channel : in)
			for (int32 i = 0; i < c.hostBlock; ++i)
				channel.push_back (sample (rng));
		for (int32 ch = 0; ch < big->inputChannels (); ++ch)
			std::copy (in[ch].begin (), in[ch].end (), big->in (ch));
		if (k == 0)
			for (ParamID id : {kSilkyHighsId, kFocusedMidsId, kTightBassId})
				big->addInput (id, knobs[id]);
		EXPECT_EQ (big->run (oversized.audio (), c.hostBlock), kResultOk);
		a.take (*big, c.hostBlock);
		a.endCall ();
		oversized.host.sendMainThreadBlocks ();

		for (int32 offset = 0; offset < c.hostBlock; offset += c.announced)
		{
			// For 1001 samples in pieces of 96 this gives ten full pieces and a tail of 41.
			const int32 n = std::min (c.announced, c.hostBlock - offset);
			for (int32 ch = 0; ch < small->inputChannels (); ++ch)
				std::copy (in[ch].begin () + offset, in[ch].begin () + offset + n, small->in (ch));
			// The oversized call applies its knob values before its first piece, so the matching
			// changes go with the first small block only.
			if (k == 0 && offset == 0)
				for (ParamID id : {kSilkyHighsId, kFocusedMidsId, kTightBassId})
					small->addInput (id, knobs[id]);
			small->run (conforming.audio (), n);
			b.take (*small, n);
		}
		b.endCall ();
		// Delivered once per host call on both sides. At most 1001 samples pass between
		// deliveries, too few to use up the six queued scope blocks.
		conforming.host.sendMainThreadBlocks ();
	}

	const auto& p = *oversized.processor;
	const auto& q = *conforming.processor;
	for (int32 ch = 0; ch < big->outputChannels (); ++ch)
	{
		ASSERT_EQ (a.played[ch].size (), b.played[ch].size ());
		for (std::size_t i = 0; i < a.played[ch].size (); ++i)
			ASSERT_EQ (a.played[ch][i], b.played[ch][i]) << "channel " << ch << " sample " << i;
	}
	// Exact equality is intended: the same operations on the same pieces must leave the same
	// floating-point state.
	EXPECT_EQ (p.outputMeanSquare, q.outputMeanSquare);
	EXPECT_EQ (p.peakHold, q.peakHold);
	EXPECT_EQ (a.shownPeak, b.shownPeak);
	EXPECT_EQ (a.shownLamp, b.shownLamp);

	const auto& sentA = oversized.collector->blocks;
	const auto& sentB = conforming.collector->blocks;
	// Without this the loop below would pass on two empty lists. Even the shortest case plays 3 *
	// 512 = 1536 samples, enough for one send.
	ASSERT_FALSE (sentB.empty ());
	ASSERT_EQ (sentA.size (), sentB.size ());
	for (std::size_t k = 0; k < sentA.size (); ++k)
	{
		EXPECT_EQ (sentA[k].newSampleCount, sentB[k].newSampleCount) << "block " << k;
		EXPECT_TRUE (std::equal (sentA[k].samples, sentA[k].samples + kScopeSamples, sentB[k].samples))
		    << "block " << k;
	}
	EXPECT_EQ (p.scopeWrite, q.scopeWrite);
	EXPECT_EQ (p.scopeCounter, q.scopeCounter);
	// Nothing grew.
	EXPECT_EQ (p.inputScratch.size (), static_cast<std::size_t> (c.announced));
	EXPECT_EQ (p.outputScratch.size (), static_cast<std::size_t> (c.announced));
}

// The pieces per call are 2 * 256, 10 * 100, 10 * 96 + 41, 512 + 1, and a thousand single samples.
INSTANTIATE_TEST_SUITE_P (
    Table, OversizedBlock,
    ::testing::Values (
        OversizeCase {"StereoTwiceTheAnnounced", 256, 512, SpeakerArr::kStereo, SpeakerArr::kStereo},
        // 100 is no multiple of the engine's 32-sample sub-blocks, 1000 none of 100's pieces but
        // the last.
        OversizeCase {"MonoInAndOutTenPieces", 100, 1000, SpeakerArr::kMono, SpeakerArr::kMono},
        OversizeCase {"MonoOutUnevenTail", 96, 1001, SpeakerArr::kStereo, SpeakerArr::kMono},
        OversizeCase {"MonoInOneSampleOver", 512, 513, SpeakerArr::kMono, SpeakerArr::kStereo},
        OversizeCase {"AnnouncedOneSample", 1, 1000, SpeakerArr::kStereo, SpeakerArr::kMono}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorProcess, ProcessBeforeSetupProcessingWorks)
{
	DrivenProcessor p;
	// Activated without setup, so neither a sample rate nor a block size has been announced.
	p.activate ();
	auto block = p.block (64);
	block->fillInput (0.25f);
	EXPECT_EQ (block->run (p.audio (), 64), kResultOk);
	EXPECT_EQ (block->out (0)[63], 0.25f);
	// The scratch vectors are made at construction for hosts that announce no block size.
	EXPECT_EQ (p.processor->inputScratch.size (), static_cast<std::size_t> (OrvikVelmoProcessor::kDefaultScratchSize));
	// The scope ring gets its storage only in setupProcessing. Until then the sender must not
	// write, so the write position stays at 0.
	EXPECT_TRUE (p.processor->scopeRing.empty ());
	EXPECT_EQ (p.processor->scopeWrite, 0u);
}

} // namespace
} // namespace Dovren::Test
