// The scope sender: the ring of the mono output mix, when a block is sent and what it holds. The
// host here offers the data-exchange API; the test delivers the sent blocks after each call.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A signal whose samples all differ, so that a window shows where it was taken.
float leftSample (std::int64_t i)
{
	// Rises from -0.4 to 0.4 and repeats after 4001 samples. That length does not divide the
	// ring's 16384, so a window read one whole ring too early or late shows other values.
	return static_cast<float> (i % 4001) * 2.0e-4f - 0.4f;
}

// Falls from 0.15 to -0.15 with a different period, so swapped or missing channels change the mix.
float rightSample (std::int64_t i)
{
	return static_cast<float> (i % 3001) * -1.0e-4f + 0.15f;
}

// Expected ring content. It holds because knobs at step 0 leave the output equal to the input, and
// it uses sum, then half, so that the floats match exactly.
float monoSample (std::int64_t i)
{
	return (leftSample (i) + rightSample (i)) * 0.5f;
}

// Runs blocks of the given lengths with the signal above, continuing its sample count, and
// delivers what was sent after each block.
struct ScopeRun
{
	// Both references must outlive the run; the struct owns neither.
	DrivenProcessor& p;
	HostBlock& block;
	// Index of the next signal sample, so consecutive blocks join without a gap.
	std::int64_t samples = 0;
	// When false, sent blocks stay in the host's queue and keep their places occupied.
	bool deliver = true;

	// The length n may be shorter than the buffers of the block but not longer, since the loop
	// writes n samples to each input channel.
	void run (int32 n)
	{
		for (int32 i = 0; i < n; ++i)
		{
			block.in (0)[i] = leftSample (samples + i);
			block.in (1)[i] = rightSample (samples + i);
		}
		block.run (p.audio (), n);
		samples += n;
		if (deliver)
			p.host.sendMainThreadBlocks ();
	}
};

// The queue is opened on activation, so the request can be read only after that. Of the 8204
// bytes, 2048 float samples take 8192 and the remaining 12 hold the rate and the two counts.
TEST (ScopeSender, QueueIsConfiguredForOneScopeBlockSixInFlight)
{
	DrivenProcessor p;
	p.setup ();
	p.activate ();
	const auto request = p.host.lastQueueRequest ();
	EXPECT_EQ (request.blockSize, 8204u);
	EXPECT_EQ (request.numBlocks, 6u);
	EXPECT_EQ (request.alignment, 32u);
	ASSERT_EQ (p.collector->opened.size (), 1u);
	EXPECT_EQ (p.collector->opened[0].userContextID, 1u);
	EXPECT_EQ (p.collector->opened[0].blockSize, 8204u);
}

// Four blocks of 4096 samples would cause several sends if the sender were running, so the empty
// collector is no matter of too little audio.
TEST (ScopeSender, NothingIsStoredOrSentBeforeSetupProcessing)
{
	DrivenProcessor p;
	p.activate ();
	auto block = p.block (4096);
	ScopeRun run {p, *block};
	for (int i = 0; i < 4; ++i)
		run.run (4096);
	EXPECT_TRUE (p.collector->blocks.empty ());
	EXPECT_EQ (p.processor->scopeWrite, 0u);
	EXPECT_EQ (p.processor->scopeCounter, 0);
}

struct RhythmCase
{
	const char* name;
	double sampleRate;
	int32 blockSize;
	// The interval divided by the block size, rounded up. The interval is the sample rate / 60:
	// 800 samples at 48 kHz, so blocks of 64 need 13, because 12 give only 768.
	int32 blocksPerSend;
	// Samples since the previous send, limited to the window's 2048: 13 * 64 = 832, but one block
	// of 4096 reports 2048.
	std::uint32_t newSamples;
};

void PrintTo (const RhythmCase& c, std::ostream* os)
{
	*os << c.name;
}

class ScopeRhythm : public ::testing::TestWithParam<RhythmCase>
{
};

TEST_P (ScopeRhythm, SendsAtTheEndOfTheBlockThatReachesTheInterval)
{
	const auto& c = GetParam ();
	DrivenProcessor p;
	auto block = p.start ({c.sampleRate, c.blockSize});
	ScopeRun run {p, *block};
	for (int send = 1; send <= 3; ++send)
	{
		// Runs one block fewer than a send needs, and none when a single block is enough, so the
		// next check catches a send that comes too early.
		for (int32 b = 1; b < c.blocksPerSend; ++b)
			run.run (c.blockSize);
		ASSERT_EQ (p.collector->blocks.size (), static_cast<std::size_t> (send - 1));
		run.run (c.blockSize);
		ASSERT_EQ (p.collector->blocks.size (), static_cast<std::size_t> (send));
		const ScopeBlock& sent = p.collector->blocks.back ();
		EXPECT_EQ (sent.newSampleCount, c.newSamples);
		EXPECT_EQ (sent.sampleCount, 2048u);
		EXPECT_EQ (sent.sampleRate, static_cast<float> (c.sampleRate));
		// The count restarts at 0 and drops the excess. If the 32 samples beyond 800 were carried
		// over with blocks of 64, the second send would come after 12 blocks instead of 13.
		EXPECT_EQ (p.processor->scopeCounter, 0);
	}
	EXPECT_EQ (p.collector->contexts, std::vector<DataExchangeUserContextID> (3, kScopeContextId));
	EXPECT_EQ (p.collector->sizes, std::vector<uint32> (3, 8204u));
}

INSTANTIATE_TEST_SUITE_P (
    Table, ScopeRhythm,
    ::testing::Values (RhythmCase {"Blocks256At48k", 48000.0, 256, 4, 1024},
                       RhythmCase {"Blocks512At48k", 48000.0, 512, 2, 1024},
                       RhythmCase {"Blocks64At48k", 48000.0, 64, 13, 832},
                       RhythmCase {"Blocks800At48k", 48000.0, 800, 1, 800},
                       RhythmCase {"Blocks4096At48k", 48000.0, 4096, 1, 2048},
                       RhythmCase {"Blocks735At44k1", 44100.0, 735, 1, 735},
                       RhythmCase {"Blocks245At44k1", 44100.0, 245, 3, 735},
                       RhythmCase {"Blocks512At96k", 96000.0, 512, 4, 2048},
                       RhythmCase {"Blocks400At96k", 96000.0, 400, 4, 1600}),
    [] (const auto& info) { return std::string (info.param.name); });

// At 44.1 kHz the interval is 44100 / 60 = 735. The run stops at 734 and then adds a single
// sample, which pins the comparison to "reached", not "exceeded".
TEST (ScopeSender, AtTheIntervalExactlyButNotBefore)
{
	DrivenProcessor p;
	auto block = p.start ({44100.0, 1024});
	ScopeRun run {p, *block};
	run.run (734);
	EXPECT_TRUE (p.collector->blocks.empty ());
	EXPECT_EQ (p.processor->scopeCounter, 734);
	run.run (1);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	EXPECT_EQ (p.collector->blocks[0].newSampleCount, 735u);
	EXPECT_EQ (p.collector->blocks[0].sampleRate, 44100.0f);
}

// 5000 samples hold the 800-sample interval six times, yet the check comes once, at the end of the
// block. The window then covers samples 2952 to 4999.
TEST (ScopeSender, LongBlockSendsOnceWithItsNewest2048Samples)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 5000});
	ScopeRun run {p, *block};
	run.run (5000);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	const ScopeBlock& sent = p.collector->blocks[0];
	EXPECT_EQ (sent.newSampleCount, 2048u);
	for (int k = 0; k < 2048; ++k)
		ASSERT_EQ (sent.samples[k], monoSample (5000 - 2048 + k)) << k;
}

// The ring holds 16384 samples, so a block of 16484 goes round once and ends 100 slots into the
// second pass.
TEST (ScopeSender, WindowWrapsAroundTheRingsEnd)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 16484});
	ScopeRun run {p, *block};
	run.run (16484);
	ASSERT_EQ (p.processor->scopeWrite, 100u);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	// Ring positions 14436..16383, then 0..99: the samples 14436..16483 of the signal.
	const ScopeBlock& sent = p.collector->blocks[0];
	for (int k = 0; k < 2048; ++k)
		ASSERT_EQ (sent.samples[k], monoSample (14436 + k)) << k;
	EXPECT_EQ (p.processor->scopeRing[99], monoSample (16483));
	// Slot 100 is the next to be written and still holds sample 100 from the first pass, which
	// shows that writing stopped at the right place.
	EXPECT_EQ (p.processor->scopeRing[100], monoSample (100));
}

// Only 800 of the 2048 samples exist yet, so the first 1248 must be the zeros of the fresh ring,
// with the signal at the end of the window.
TEST (ScopeSender, WindowOfAFreshRingStartsWithZeros)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 800});
	ScopeRun run {p, *block};
	run.run (800);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	const ScopeBlock& sent = p.collector->blocks[0];
	for (int k = 0; k < 2048 - 800; ++k)
		ASSERT_EQ (sent.samples[k], 0.0f) << k;
	for (int k = 0; k < 800; ++k)
		ASSERT_EQ (sent.samples[2048 - 800 + k], monoSample (k)) << k;
}

TEST (ScopeSender, ConsecutiveWindowsFollowTheSignal)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 512});
	ScopeRun run {p, *block};
	// 40 blocks of 512 are 20480 samples, more than the ring holds, so the later windows also
	// cross its end.
	for (int i = 0; i < 40; ++i)
		run.run (512);
	ASSERT_EQ (p.collector->blocks.size (), 20u);
	for (std::size_t b = 0; b < 20; ++b)
	{
		const std::int64_t end = static_cast<std::int64_t> (b + 1) * 1024;
		const ScopeBlock& sent = p.collector->blocks[b];
		ASSERT_EQ (sent.samples[2047], monoSample (end - 1)) << b;
		// The first window ends at sample 1024 and so begins before the signal does; it has no
		// first sample to compare.
		if (end >= 2048)
		{
			ASSERT_EQ (sent.samples[0], monoSample (end - 2048)) << b;
		}
	}
}

TEST (ScopeSender, WithNoBlockFreeTheAttemptStillRestartsTheCount)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 800});
	ScopeRun run {p, *block};
	run.deliver = false;
	// Six sends fill the queue while the host delivers nothing.
	for (int i = 0; i < 6; ++i)
		run.run (800);
	EXPECT_EQ (p.host.blocksReadyToSend (), 6u);
	// The seventh attempt finds no block.
	run.run (800);
	EXPECT_EQ (p.host.blocksReadyToSend (), 6u);
	// The count restarts although nothing was sent. Otherwise the sender would try again on each
	// following block and later report too many new samples.
	EXPECT_EQ (p.processor->scopeCounter, 0);
	EXPECT_EQ (p.host.sendMainThreadBlocks (), 6u);
	ASSERT_EQ (p.collector->blocks.size (), 6u);
	// The next block counts only what came after the failed attempt.
	run.deliver = true;
	run.run (800);
	ASSERT_EQ (p.collector->blocks.size (), 7u);
	// 800, not 1600: the samples of the failed attempt are not counted as new, though they are
	// still in the ring and thus in the window.
	EXPECT_EQ (p.collector->blocks.back ().newSampleCount, 800u);
	EXPECT_EQ (p.collector->blocks.back ().samples[2047], monoSample (8 * 800 - 1));
}

struct MixCase
{
	const char* name;
	float left;
	float right;
	// The expected mean, compared exactly. The table uses values that binary floats hold without
	// rounding, such as (0.5 + 0.25) * 0.5 = 0.375.
	float mono;
};

void PrintTo (const MixCase& c, std::ostream* os)
{
	*os << c.left << " and " << c.right;
}

class ScopeMix : public ::testing::TestWithParam<MixCase>
{
};

TEST_P (ScopeMix, RingHoldsTheMeanOfBothChannels)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 16});
	block->fillInput (0, GetParam ().left);
	block->fillInput (1, GetParam ().right);
	block->run (p.audio (), 16);
	// 16 samples are far below the send interval, so the test reads the ring itself; slot 15 is
	// the last one written.
	EXPECT_EQ (p.processor->scopeRing[15], GetParam ().mono);
	EXPECT_EQ (p.processor->scopeWrite, 16u);
}

INSTANTIATE_TEST_SUITE_P (Table, ScopeMix,
                          ::testing::Values (MixCase {"OppositeFullScale", 1.0f, -1.0f, 0.0f},
                                             MixCase {"HalfAndQuarter", 0.5f, 0.25f, 0.375f},
                                             MixCase {"BothNegative", -0.75f, -0.25f, -0.5f}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ScopeSender, MonoOutputBusSendsWhatItPlays)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 800, SpeakerArr::kStereo, SpeakerArr::kMono});
	ScopeRun run {p, *block};
	run.run (800);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	// The output buffer still holds the only block that was run, so its 800 samples must equal the
	// end of the window. The ring thus takes the mix as played, with no second halving for a mono
	// bus.
	for (int k = 0; k < 800; ++k)
		ASSERT_EQ (p.collector->blocks[0].samples[2048 - 800 + k], block->out (0)[k]) << k;
}

} // namespace
} // namespace Dovren::Test
