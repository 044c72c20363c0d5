// The process call: parameter intake, channel layouts and blocks of every length. With all knobs
// at step 0 the engine passes its input through bit for bit, so the expected outputs below follow
// from the input alone; the meters are in meters_test.cpp.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::int32_t engineStep (const DrivenProcessor& p, int i)
{
	return p.processor->engine.knobSteps[i];
}

TEST (ProcessorProcess, OnlyTheLastPointOfAQueueCounts)
{
	DrivenProcessor p;
	auto block = p.start ();
	block->addInput (kSilkyHighsId, 0.1, 0);
	block->addInput (kSilkyHighsId, 0.5, 100);
	block->addInput (kSilkyHighsId, 1.0, 200);
	block->addInput (kTightBassId, 0.5, 0);
	block->addInput (kTightBassId, 0.25, 300);
	EXPECT_EQ (block->run (p.audio (), 512), kResultOk);
	EXPECT_EQ (p.processor->knobSteps[0], 40);
	EXPECT_EQ (p.processor->knobSteps[1], 0);
	EXPECT_EQ (p.processor->knobSteps[2], 10);
	EXPECT_EQ (engineStep (p, 0), 40);
	EXPECT_EQ (engineStep (p, 2), 10);
}

struct StepCase
{
	ParamValue value;
	std::int32_t step;
};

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

INSTANTIATE_TEST_SUITE_P (Table, ValueToStep,
                          ::testing::Values (StepCase {0.5, 20},     // 20.5 before truncation
                                             StepCase {0.0125, 1},   // 1.0
                                             StepCase {0.012, 0},    // 0.98
                                             StepCase {1.0, 40},
                                             StepCase {1.2, 40},     // 48.5, clamped
                                             StepCase {-0.1, 0},     // -3.5 truncates to -3, clamped
                                             StepCase {0.0, 0},
                                             StepCase {0.3625, 15},  // 15.0: exactly on a step
                                             StepCase {std::nan (""), 0}));  // a NaN from a broken host: step 0

TEST (ProcessorProcess, OtherIdsAreIgnoredAndTheEngineStillGetsTheSteps)
{
	DrivenProcessor p;
	auto block = p.start ();
	// Restored steps are held until a block hands them to the engine.
	p.processor->setState (int32Stream ({1, 41, 8, 16, 24}));
	ASSERT_EQ (engineStep (p, 0), 0);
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

TEST (ProcessorProcess, EmptyBlockAppliesParametersAndTouchesNothingElse)
{
	DrivenProcessor p;
	auto block = p.start ();
	block->fillInput (0.5f);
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
	d.inputs[0].numChannels = inputChannels;

	const int32 numOutputs = d.numOutputs;
	d.numOutputs = 0;
	block->run (p.audio (), 64);
	d.numOutputs = numOutputs;

	EXPECT_EQ (block->out (0)[0], 7.0f);
	EXPECT_EQ (d.outputs[0].silenceFlags, 3u);
	EXPECT_EQ (p.processor->scopeCounter, 0);
}

TEST (ProcessorProcess, SilenceFlagsAreCleared)
{
	DrivenProcessor p;
	auto block = p.start ();
	block->data.outputs[0].silenceFlags = 3;
	block->run (p.audio (), 64);
	EXPECT_EQ (block->data.outputs[0].silenceFlags, 0u);
}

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
		ASSERT_EQ (block->out (0)[i], block->in (0)[i]) << i;
		ASSERT_EQ (block->out (1)[i], block->in (0)[i]) << i;
	}
}

TEST (ProcessorProcess, MonoOutputIsTheMeanOfBothEngineChannels)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 256, SpeakerArr::kStereo, SpeakerArr::kMono});
	ASSERT_EQ (block->outputChannels (), 1);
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
	ProcessData data {};
	data.numSamples = 128;
	data.numInputs = 1;
	data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	EXPECT_EQ (p.audio ().process (data), kResultOk);
	EXPECT_EQ (outs[0], inL);
	EXPECT_EQ (outs[1], inR);
	EXPECT_EQ (outs[2], std::vector<float> (128, 9.0f));
}

TEST (ProcessorProcess, BlockLongerThanAnnouncedGrowsTheScratchAndIsProcessedInFull)
{
	DrivenProcessor p;
	p.setup ({48000.0, 256, SpeakerArr::kMono, SpeakerArr::kMono});
	p.activate ();
	auto block = p.block (1000);
	fillRamp (block->in (0), 1000, -0.9f, 0.0017f);
	block->run (p.audio (), 1000);
	EXPECT_EQ (p.processor->inputScratch.size (), 1000u);
	EXPECT_EQ (p.processor->outputScratch.size (), 1000u);
	for (int32 i = 0; i < 1000; ++i)
		ASSERT_EQ (block->out (0)[i], block->in (0)[i]) << i;
}

TEST (ProcessorProcess, ProcessBeforeSetupProcessingWorks)
{
	DrivenProcessor p;
	p.activate ();
	auto block = p.block (64);
	block->fillInput (0.25f);
	EXPECT_EQ (block->run (p.audio (), 64), kResultOk);
	EXPECT_EQ (block->out (0)[63], 0.25f);
	EXPECT_EQ (p.processor->inputScratch.size (), 64u);
	EXPECT_TRUE (p.processor->scopeRing.empty ());
	EXPECT_EQ (p.processor->scopeWrite, 0u);
}

} // namespace
} // namespace Dovren::Test
