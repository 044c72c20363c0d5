// The process call: parameter intake, channel layouts, the two meters and when they are written.
// With all knobs at step 0 the engine passes its input through bit for bit, so the expected
// outputs and meter values below follow from the input alone.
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

// --- Meters ---------------------------------------------------------------------------------

float expectedPeakValue (double peak)
{
	// -72 dBFS maps to 0 and +12 dBFS to 1.
	const double v = (20.0 * std::log10 (peak) + 72.0) / 84.0;
	return static_cast<float> (std::clamp (v, 0.0, 1.0));
}

struct PeakCase
{
	const char* name;
	float peak;
	float hold;
	float value;
};

void PrintTo (const PeakCase& c, std::ostream* os)
{
	*os << c.name;
}

class OutputPeak : public ::testing::TestWithParam<PeakCase>
{
};

TEST_P (OutputPeak, HeldPeakInDecibelsFromMinus72ToPlus12)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 64});
	// The block's only non-zero sample is its last, so the held peak is that sample exactly.
	block->fillInput (0.0f);
	block->in (1)[63] = -GetParam ().peak;
	block->run (p.audio (), 64);
	EXPECT_EQ (p.processor->peakHold, GetParam ().hold);
	const auto v = block->lastOutput (kOutputPeakId);
	ASSERT_TRUE (v.has_value ());
	EXPECT_EQ (static_cast<float> (*v), GetParam ().value);
}

INSTANTIATE_TEST_SUITE_P (
    Table, OutputPeak,
    ::testing::Values (PeakCase {"ZeroDbfs", 1.0f, 1.0f, static_cast<float> (6.0 / 7.0)},
                       PeakCase {"SixDbOver", 2.0f, 2.0f, expectedPeakValue (2.0)},
                       PeakCase {"MinusTwentyDb", 0.1f, 0.1f, expectedPeakValue (0.1f)},
                       PeakCase {"OverTwelveDb", 8.0f, 8.0f, 1.0f},
                       PeakCase {"BelowMinus72Db", 2.0e-4f, 2.0e-4f, 0.0f},
                       PeakCase {"BelowTheHoldFloor", 5.0e-10f, 0.0f, 0.0f},
                       PeakCase {"Silence", 0.0f, 0.0f, 0.0f}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorMeters, PeakHoldDecaysByTheSameFactorEverySample)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 1001});
	block->fillInput (0.0f);
	block->in (0)[0] = 1.0f;
	block->run (p.audio (), 1001);
	// 1000 decays of 0.9995 after the peak, each rounded to float.
	EXPECT_NEAR (p.processor->peakHold, std::pow (0.9995, 1000.0), 1e-4 * std::pow (0.9995, 1000.0));
}

TEST (ProcessorMeters, MeanSquareFollowerRisesIn10MsAndFallsIn300Ms)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 14400});
	const float a = 0.5f;
	const double x = 0.25;
	block->fillInput (a);
	// 10 ms: one time constant of the rising follower, which then stands at x (1 - 1/e).
	block->run (p.audio (), 480);
	EXPECT_NEAR (p.processor->outputMeanSquare, x * (1.0 - std::exp (-1.0)), 1e-9);
	// Settle for a second (100 time constants), then 300 ms of silence: x / e.
	for (int i = 0; i < 4; ++i)
		block->run (p.audio (), 12000);
	EXPECT_NEAR (p.processor->outputMeanSquare, x, 1e-12);
	block->fillInput (0.0f);
	block->run (p.audio (), 14400);
	EXPECT_NEAR (p.processor->outputMeanSquare, x * std::exp (-1.0), 1e-9);
}

// The meters as the formulas state them, one sample at a time, with plain comparisons.
struct PlainMeters
{
	double meanSquare = 0.0;
	float held = 0.0f;

	void run (const float* l, const float* r, int32 n, double attack, double release)
	{
		for (int32 i = 0; i < n; ++i)
		{
			const double x = 0.5 * (static_cast<double> (l[i]) * l[i] + static_cast<double> (r[i]) * r[i]);
			const double c = x > meanSquare ? attack : release;
			meanSquare = meanSquare + c * (x - meanSquare);
		}
		if (meanSquare < 1e-12)
			meanSquare = 0.0;
		for (int32 i = 0; i < n; ++i)
		{
			const float p = std::fabs (l[i]) < std::fabs (r[i]) ? std::fabs (r[i]) : std::fabs (l[i]);
			if (p > held)
				held = p;
			else
				held = held * 0.9995f;
		}
		if (held < 1e-9f)
			held = 0.0f;
	}
};

TEST (ProcessorMeters, MetersMatchAPlainEvaluationBitForBit)
{
	DrivenProcessor p;
	auto block = p.start ({44100.0, 700});
	std::mt19937 rng (11);
	std::uniform_int_distribution<int32> length (1, 700);
	std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
	std::uniform_real_distribution<double> knob (0.0, 1.0);
	PlainMeters plain;
	for (int b = 0; b < 300; ++b)
	{
		const int32 n = length (rng);
		// Loud, quiet and silent stretches, so that both follower coefficients and the hold's
		// floor all come into play.
		const float gain = b % 5 == 4 ? 0.0f : (b % 3 == 0 ? 1.0e-3f : 0.8f);
		for (int32 i = 0; i < n; ++i)
		{
			block->in (0)[i] = gain * sample (rng);
			block->in (1)[i] = gain * sample (rng);
		}
		if (b % 7 == 0)
			block->addInput (static_cast<ParamID> (b % 3), knob (rng));
		block->run (p.audio (), n);
		plain.run (block->out (0), block->out (1), n, p.processor->meterAttack, p.processor->meterRelease);
		ASSERT_EQ (p.processor->outputMeanSquare, plain.meanSquare) << "block " << b;
		ASSERT_EQ (p.processor->peakHold, plain.held) << "block " << b;
	}
}

TEST (ProcessorMeters, MeanSquareBelowTheFloorReadsZero)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 4800});
	block->fillInput (1.0e-6f); // a mean square of 1e-12 and less on the way up
	block->run (p.audio (), 4800);
	EXPECT_EQ (p.processor->outputMeanSquare, 0.0);
}

struct LampCase
{
	const char* name;
	double meanSquare;
	float value;
};

void PrintTo (const LampCase& c, std::ostream* os)
{
	*os << c.name;
}

class LampLevel : public ::testing::TestWithParam<LampCase>
{
};

TEST_P (LampLevel, MeanSquareInDecibelsFromMinus40ToMinus8InSteps)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 4800});
	block->fillInput (static_cast<float> (std::sqrt (GetParam ().meanSquare)));
	// A second of a constant level: the follower settles on its mean square.
	float written = -1.0f;
	for (int i = 0; i < 10; ++i)
	{
		block->run (p.audio (), 4800);
		if (auto v = block->lastOutput (kLampLevelId))
			written = static_cast<float> (*v);
	}
	EXPECT_EQ (written, GetParam ().value);
}

INSTANTIATE_TEST_SUITE_P (
    Table, LampLevel,
    ::testing::Values (LampCase {"Minus40Db", 1.0e-4, 0.0f},
                       LampCase {"Minus20Db", 1.0e-2, 0.626f}, // 0.625 * 500 = 312.5 goes to 313
                       LampCase {"Minus10Db", 1.0e-1, 0.938f}, // 468.75 goes to 469
                       LampCase {"Minus3Db", 0.5, 1.0f},
                       LampCase {"Minus60Db", 1.0e-6, 0.0f},
                       LampCase {"Minus16Db", 0.025118864315095794, 0.75f}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorMeters, EachMeterIsWrittenOnlyWhenItChangesOutputPeakFirst)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 256});
	block->fillInput (0.0f);

	// After activation the first block writes both, even at 0.
	block->run (p.audio (), 256);
	ASSERT_EQ (block->outputChanges.getParameterCount (), 2);
	EXPECT_EQ (block->outputChanges.getParameterData (0)->getParameterId (), kOutputPeakId);
	EXPECT_EQ (block->outputChanges.getParameterData (1)->getParameterId (), kLampLevelId);
	EXPECT_EQ (block->outputPoints (kOutputPeakId), std::vector<ParamValue> {0.0});
	EXPECT_EQ (block->outputPoints (kLampLevelId), std::vector<ParamValue> {0.0});

	// Unchanged values are not sent again.
	block->run (p.audio (), 256);
	EXPECT_EQ (block->outputChanges.getParameterCount (), 0);

	// Reactivation forgets what was written.
	p.deactivate ();
	p.activate ();
	block->run (p.audio (), 256);
	EXPECT_EQ (block->outputChanges.getParameterCount (), 2);
}

TEST (ProcessorMeters, SteadyLampLevelIsNotSentAgainWhileThePeakMoves)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 4800});
	// -14.4 dB: "Lamp Level" 0.8, in the middle of its step of 1/500.
	const float a = static_cast<float> (std::sqrt (std::pow (10.0, -1.44)));
	block->fillInput (a);
	std::vector<ParamValue> lamp;
	for (int i = 0; i < 10; ++i)
	{
		block->run (p.audio (), 4800);
		for (auto v : block->outputPoints (kLampLevelId))
			lamp.push_back (v);
	}
	ASSERT_FALSE (lamp.empty ());
	EXPECT_EQ (static_cast<float> (lamp.back ()), 0.8f);

	// One louder sample raises the held peak; the block after it lets the peak decay. The mean
	// square moves by less than half a step of the lamp in both.
	block->in (0)[479] = 1.5f * a;
	block->run (p.audio (), 480);
	EXPECT_EQ (block->outputPoints (kOutputPeakId).size (), 1u);
	EXPECT_EQ (block->outputPoints (kLampLevelId).size (), 0u);
	block->in (0)[479] = a;
	block->run (p.audio (), 480);
	EXPECT_EQ (block->outputPoints (kOutputPeakId).size (), 1u);
	EXPECT_EQ (block->outputPoints (kLampLevelId).size (), 0u);
}

TEST (ProcessorMeters, HostWithoutOutputChangesGetsNoMetersAndTheNextCompareAgainstTheLastSent)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 512});
	block->fillInput (0.0f);
	block->run (p.audio (), 512); // sends 0 and 0

	block->fillInput (1.0f);
	block->withOutputChanges = false;
	block->run (p.audio (), 512);
	EXPECT_EQ (p.processor->lastOutputPeak, 0.0f);
	EXPECT_EQ (p.processor->lastLampLevel, 0.0f);

	// The same loud block again: both meters differ from the zeros last sent, so both are sent,
	// although they equal what the previous block measured.
	block->withOutputChanges = true;
	block->run (p.audio (), 512);
	EXPECT_EQ (block->outputPoints (kOutputPeakId).size (), 1u);
	EXPECT_EQ (block->outputPoints (kLampLevelId), std::vector<ParamValue> {1.0});
}

TEST (ProcessorMeters, HostQueueRefusedStillCountsAsWritten)
{
	// A host whose output changes have no room: addParameterData answers null.
	struct FullChanges : IParameterChanges
	{
		int32 requests = 0;
		int32 PLUGIN_API getParameterCount () override { return 0; }
		IParamValueQueue* PLUGIN_API getParameterData (int32) override { return nullptr; }
		IParamValueQueue* PLUGIN_API addParameterData (const ParamID&, int32& index) override
		{
			++requests;
			index = 0;
			return nullptr;
		}
		tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
		uint32 PLUGIN_API addRef () override { return 1; }
		uint32 PLUGIN_API release () override { return 1; }
	} full;
	DrivenProcessor p;
	auto block = p.start ({48000.0, 64});
	block->data.numSamples = 64;
	block->data.outputParameterChanges = &full;
	p.audio ().process (block->data);
	EXPECT_EQ (full.requests, 2);
	p.audio ().process (block->data);
	EXPECT_EQ (full.requests, 2) << "the values were counted as written";
}

} // namespace
} // namespace Dovren::Test
