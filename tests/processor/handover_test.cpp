// The hand-over between the host's main thread, which calls setState and getState at any time, and
// its audio thread, which runs process: run under ThreadSanitizer, any unsynchronised access
// between the two fails the test. Both threads work through the processor's interfaces only.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int kBlocks = 3000;

// What the host's main thread finds in a state it reads while the audio thread processes.
void expectWellFormedState (MemoryStream& stream)
{
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	IBStreamer reader (&stream, kLittleEndian);
	int32 version = 0, count = 0;
	ASSERT_TRUE (reader.readInt32 (version));
	ASSERT_TRUE (reader.readInt32 (count));
	EXPECT_EQ (version, 1);
	EXPECT_EQ (count, 41);
	for (int i = 0; i < 3; ++i)
	{
		int32 step = -1;
		ASSERT_TRUE (reader.readInt32 (step));
		EXPECT_GE (step, 0);
		EXPECT_LE (step, 40);
	}
}

void runHandover (HostFeatures features)
{
	DrivenProcessor p (features);
	auto block = p.start ({48000.0, 256});
	std::atomic<bool> done {false};

	std::thread audio ([&] {
		for (int b = 0; b < kBlocks; ++b)
		{
			// Automation moves the knobs that setState restores at the same time.
			block->addInput (kSilkyHighsId, (b % 41) / 40.0);
			if (b % 3 == 0)
				block->addInput (kTightBassId, ((b / 3) % 41) / 40.0);
			block->fillInput (0, 0.25f * static_cast<float> (b % 7) - 0.75f);
			block->run (p.audio (), 256);
		}
		done.store (true);
	});

	int restores = 0;
	auto state = owned (new MemoryStream);
	while (!done.load ())
	{
		const int32 s = restores % 41;
		p.component ().setState (int32Stream ({1, 41, s, 40 - s, (s * 7) % 41}));
		state->setSize (0);
		state->seek (0, IBStream::kIBSeekSet, nullptr);
		ASSERT_EQ (p.component ().getState (state), kResultOk);
		expectWellFormedState (*state);
		p.host.sendMainThreadBlocks ();
		p.host.fireTimers ();
		++restores;
	}
	audio.join ();
	EXPECT_GT (restores, 10);

	// Afterwards a restored state is in force from the next block on.
	p.component ().setState (int32Stream ({1, 41, 3, 33, 13}));
	block->run (p.audio (), 256);
	const auto& engine = p.processor->engine;
	EXPECT_EQ (engine.knobSteps[0], 3);
	EXPECT_EQ (engine.knobSteps[1], 33);
	EXPECT_EQ (engine.knobSteps[2], 13);
}

TEST (ProcessorHandover, StateCallsWhileProcessingWithTheHostApi)
{
	runHandover ({true, false});
}

TEST (ProcessorHandover, StateCallsWhileProcessingWithMessages)
{
	runHandover ({false, true});
}

} // namespace
} // namespace Dovren::Test
