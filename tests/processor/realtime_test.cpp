// Real-time safety: after setupProcessing and setActive, process allocates nothing and takes no
// lock at the announced block size, whichever road the scope blocks take. This binary replaces
// the allocator and mutex locking with counting versions (support/realtimeprobe.h).
#include "processorfixture.h"
#include "support/realtimeprobe.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

void* volatile sink = nullptr;

TEST (RealtimeProbe, CountsAllocationsAndLocksWhileArmedOnly)
{
	std::mutex mutex;
	{
		RealtimeProbe probe;
		sink = new int (1);
		delete static_cast<int*> (sink);
		sink = std::malloc (24);
		std::free (sink);
		{
			std::vector<float> grown (100);
			sink = grown.data ();
		}
		mutex.lock ();
		mutex.unlock ();
		const auto counts = probe.counts ();
		EXPECT_EQ (counts.allocations, 3u);
		EXPECT_EQ (counts.locks, 1u);

		probe.pause ();
		sink = new int (2);
		delete static_cast<int*> (sink);
		mutex.lock ();
		mutex.unlock ();
		probe.resume ();
		EXPECT_EQ (probe.counts ().allocations, 3u);
		EXPECT_EQ (probe.counts ().locks, 1u);
	}
}

struct RoadCase
{
	const char* name;
	HostFeatures features;
	bool delivers;
};

void PrintTo (const RoadCase& c, std::ostream* os)
{
	*os << c.name;
}

class RealtimeProcess : public ::testing::TestWithParam<RoadCase>
{
};

TEST_P (RealtimeProcess, NoAllocationAndNoLockAcrossHundredsOfBlocks)
{
	const auto& c = GetParam ();
	DrivenProcessor p (c.features);
	// Scope sends every second block, knobs moving every block, meters written most blocks.
	p.setup ({48000.0, 512});
	p.activate ();
	auto block = p.block (512);

	RealtimeProbe probe;
	probe.pause ();
	int meterWrites = 0;
	for (int b = 0; b < 400; ++b)
	{
		const double phase = b * 0.05;
		block->addInput (kSilkyHighsId, 0.5 + 0.5 * std::sin (phase));
		block->addInput (kFocusedMidsId, (b % 41) / 40.0);
		block->addInput (kTightBassId, 0.5 + 0.5 * std::cos (phase), 100);
		for (int32 i = 0; i < 512; ++i)
		{
			block->in (0)[i] = 0.5f * static_cast<float> (std::sin (0.01 * (b * 512 + i)));
			block->in (1)[i] = 0.25f * static_cast<float> (std::sin (0.003 * (b * 512 + i)));
		}
		probe.resume ();
		block->run (p.audio (), 512);
		probe.pause ();
		meterWrites += block->outputChanges.getParameterCount ();
		p.host.sendMainThreadBlocks ();
		p.host.fireTimers ();
	}
	EXPECT_EQ (probe.counts ().allocations, 0u);
	EXPECT_EQ (probe.counts ().locks, 0u);
	// The measured calls did the work that could allocate.
	EXPECT_GT (meterWrites, 200);
	EXPECT_EQ (p.collector->blocks.size (), c.delivers ? 200u : 0u);
}

INSTANTIATE_TEST_SUITE_P (Roads, RealtimeProcess,
                          ::testing::Values (RoadCase {"HostApi", {true, false}, true},
                                             RoadCase {"MessagesThroughTheRunLoop", {false, true}, true},
                                             RoadCase {"NoRoad", {false, false}, false}),
                          [] (const auto& info) { return std::string (info.param.name); });

// Blocks that need the scratch vectors (mono in, mono out), longer than any size prepared for.
TEST (RealtimeProcess, BlocksLongerThanPreparedAllocateNothing)
{
	DrivenProcessor announced;
	announced.setup ({48000.0, 256, SpeakerArr::kMono, SpeakerArr::kMono});
	announced.activate ();
	// Before any setupProcessing, with a block longer than the default size.
	DrivenProcessor unprepared;
	Vst::SpeakerArrangement mono = SpeakerArr::kMono;
	unprepared.processor->setBusArrangements (&mono, 1, &mono, 1);
	unprepared.activate ();
	for (auto* p : {&announced, &unprepared})
	{
		const int32 n = p == &announced ? 1000 : OrvikVelmoProcessor::kDefaultScratchSize + 100;
		auto block = p->block (n);
		block->fillInput (0.1f);
		block->addInput (kFocusedMidsId, 0.5);
		RealtimeProbe probe;
		block->run (p->audio (), n);
		EXPECT_EQ (probe.counts ().allocations, 0u);
		EXPECT_NE (block->out (0)[n - 1], 0.0f) << "the whole block was processed";
	}
}

TEST (RealtimeProcess, AnAnnouncedBlockSizeOfZeroMeans4096)
{
	DrivenProcessor p;
	p.setup ({48000.0, 0});
	p.activate ();
	auto block = p.block (4096);
	block->fillInput (0.1f);
	RealtimeProbe probe;
	block->run (p.audio (), 4096);
	EXPECT_EQ (probe.counts ().allocations, 0u);
}

} // namespace
} // namespace Dovren::Test
