// The two meters: "Output Peak" from the held peak, "Lamp Level" from the mean-square follower, and
// when each is written. With all knobs at step 0 the engine passes its input through bit for bit,
// so the expected meter values below follow from the input alone.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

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
                       // The hold stops at the top of the scale, +12 dBFS.
                       PeakCase {"OverTwelveDb", 8.0f, 4.0f, 1.0f},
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

// The meters as the formulas state them, one sample at a time, with plain comparisons. Both see
// each sample's magnitude bounded at +12 dBFS, a NaN as that bound.
struct PlainMeters
{
	double meanSquare = 0.0;
	float held = 0.0f;

	static float bounded (float sample)
	{
		const float a = std::fabs (sample);
		return a <= 4.0f ? a : 4.0f;
	}

	void run (const float* l, const float* r, int32 n, double attack, double release)
	{
		for (int32 i = 0; i < n; ++i)
		{
			const double bl = bounded (l[i]);
			const double br = bounded (r[i]);
			const double x = 0.5 * (bl * bl + br * br);
			const double c = x > meanSquare ? attack : release;
			meanSquare = meanSquare + c * (x - meanSquare);
		}
		if (meanSquare < 1e-12)
			meanSquare = 0.0;
		for (int32 i = 0; i < n; ++i)
		{
			const float p = bounded (l[i]) < bounded (r[i]) ? bounded (r[i]) : bounded (l[i]);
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

// --- Recovery from a broken output --------------------------------------------------------

struct BurstCase
{
	const char* name;
	float value;
	bool left;
	bool right;
};

void PrintTo (const BurstCase& c, std::ostream* os)
{
	*os << c.name;
}

class MeterBurst : public ::testing::TestWithParam<BurstCase>
{
};

void fillTone (HostBlock& block, int32 n, int32 start)
{
	for (int32 i = 0; i < n; ++i)
	{
		const double t = static_cast<double> (start + i) / 48000.0;
		const auto v = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1000.0 * t));
		block.in (0)[i] = v;
		block.in (1)[i] = -v;
	}
}

// Two processors play the same tone; one of them outputs 1 ms of a non-finite or huge value at
// the end of a block. From then on its meters must follow the tone again, as the other's do.
TEST_P (MeterBurst, BothMetersFollowTheAudioAgainOnceTheOutputIsFinite)
{
	const auto& c = GetParam ();
	constexpr int32 kBlock = 4800; // 100 ms
	DrivenProcessor broken;
	DrivenProcessor clean;
	auto b = broken.start ({48000.0, kBlock});
	auto r = clean.start ({48000.0, kBlock});
	ShownMeters shownBroken;
	ShownMeters shownClean;
	int32 t = 0;
	const auto both = [&] (bool burst) {
		fillTone (*b, kBlock, t);
		fillTone (*r, kBlock, t);
		for (int32 i = kBlock - 48; burst && i < kBlock; ++i)
		{
			if (c.left)
				b->in (0)[i] = c.value;
			if (c.right)
				b->in (1)[i] = c.value;
		}
		b->run (broken.audio (), kBlock);
		r->run (clean.audio (), kBlock);
		shownBroken.take (*b);
		shownClean.take (*r);
		t += kBlock;
	};

	for (int k = 0; k < 10; ++k)
		both (false);
	both (true);
	const float played = b->out (c.left ? 0 : 1)[kBlock - 1];
	ASSERT_TRUE (!std::isfinite (played) || std::fabs (played) == FLT_MAX) << "the burst reaches the output";
	// The broken output reads as the top of both scales: +12 dBFS, a red LED.
	EXPECT_EQ (shownBroken.peak, 1.0f);
	EXPECT_EQ (shownBroken.lamp, 1.0f);

	for (int k = 1; k <= 40; ++k)
	{
		both (false);
		const auto& p = *broken.processor;
		ASSERT_TRUE (std::isfinite (p.peakHold) && std::isfinite (p.outputMeanSquare)) << "block " << k;
		ASSERT_TRUE (shownBroken.peak >= 0.0f && shownBroken.peak <= 1.0f) << "block " << k;
		ASSERT_TRUE (shownBroken.lamp >= 0.0f && shownBroken.lamp <= 1.0f) << "block " << k;
		// After 500 ms the hold, falling by its 0.9995 a sample from +12 dBFS, has long met the
		// tone's peaks (in about 90 ms) and holds exactly what the clean one holds.
		if (k == 5)
		{
			EXPECT_EQ (p.peakHold, clean.processor->peakHold);
		}
	}
	// After 4 s the mean square has come down from the top by its 300 ms release to within a
	// small fraction of a lamp step.
	EXPECT_NEAR (broken.processor->outputMeanSquare, clean.processor->outputMeanSquare,
	             1e-4 * clean.processor->outputMeanSquare);
	EXPECT_EQ (shownBroken.lamp, shownClean.lamp);
	EXPECT_EQ (shownBroken.peak, shownClean.peak);
}

const float kNan = std::numeric_limits<float>::quiet_NaN ();
const float kInf = std::numeric_limits<float>::infinity ();

INSTANTIATE_TEST_SUITE_P (
    Table, MeterBurst,
    ::testing::Values (BurstCase {"NanLeft", kNan, true, false},
                       // std::max of the two channels would drop a NaN in the second argument
                       BurstCase {"NanRight", kNan, false, true},
                       BurstCase {"NanBoth", kNan, true, true},
                       BurstCase {"PlusInfBoth", kInf, true, true},
                       BurstCase {"MinusInfRight", -kInf, false, true},
                       BurstCase {"FloatMaxBoth", FLT_MAX, true, true},
                       BurstCase {"MinusFloatMaxLeft", -FLT_MAX, true, false}),
    [] (const auto& info) { return std::string (info.param.name); });


} // namespace
} // namespace Dovren::Test
