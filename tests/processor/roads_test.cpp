// The two roads by which scope blocks reach the controller: the host's data-exchange API, and, for
// a host without it, messages over the components' connection, sent from a main-thread timer
// that on Linux needs the run loop that the host handed to the module's factory.
#include "processorfixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

float leftSample (int32 i)
{
	return static_cast<float> (i) * 1.0e-4f;
}

float rightSample (int32 i)
{
	return -static_cast<float> (i) * 5.0e-5f;
}

// Two blocks of 512 at 48 kHz: one send of the first 1024 samples.
void runOneSend (DrivenProcessor& p, HostBlock& block)
{
	for (int32 i = 0; i < 1024; ++i)
	{
		block.in (0)[i] = leftSample (i);
		block.in (1)[i] = rightSample (i);
	}
	block.run (p.audio (), 512);
	std::copy (block.in (0) + 512, block.in (0) + 1024, block.in (0));
	std::copy (block.in (1) + 512, block.in (1) + 1024, block.in (1));
	block.run (p.audio (), 512);
}

void expectFirstSend (const ScopeBlock& sent)
{
	EXPECT_EQ (sent.sampleCount, 2048u);
	EXPECT_EQ (sent.newSampleCount, 1024u);
	EXPECT_EQ (sent.sampleRate, 48000.0f);
	for (int32 k = 0; k < 1024; ++k)
		ASSERT_EQ (sent.samples[k], 0.0f) << k;
	for (int32 k = 0; k < 1024; ++k)
		ASSERT_EQ (sent.samples[1024 + k], (leftSample (k) + rightSample (k)) * 0.5f) << k;
}

TEST (ScopeRoads, HostDataExchangeApiDeliversTheBlocks)
{
	DrivenProcessor p ({true, false});
	auto block = p.start ({48000.0, 1024});
	EXPECT_EQ (p.host.openQueueCount (), 1u);
	EXPECT_EQ (p.host.timerCount (), 0u);
	runOneSend (p, *block);
	EXPECT_TRUE (p.collector->blocks.empty ()) << "delivered only when the host sends";
	EXPECT_EQ (p.host.sendMainThreadBlocks (), 1u);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	EXPECT_EQ (p.collector->contexts[0], kScopeContextId);
	expectFirstSend (p.collector->blocks[0]);
	EXPECT_EQ (p.collector->messages, 0);
	p.deactivate ();
	EXPECT_EQ (p.host.openQueueCount (), 0u);
	EXPECT_EQ (p.collector->closed, std::vector<DataExchangeUserContextID> {kScopeContextId});
}

// The message road's timer is the SDK's: on Linux it runs on the run loop that the host offers,
// which the test host fires; on Windows it is a system timer that needs a message loop.
#if SMTG_OS_LINUX
TEST (ScopeRoads, HostApiIsPreferredWhenTheRunLoopIsOfferedToo)
{
	DrivenProcessor p ({true, true});
	auto block = p.start ({48000.0, 1024});
	EXPECT_EQ (p.host.timerCount (), 0u);
	runOneSend (p, *block);
	p.host.fireTimers ();
	EXPECT_EQ (p.collector->messages, 0);
	EXPECT_EQ (p.host.sendMainThreadBlocks (), 1u);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
}

TEST (ScopeRoads, MessagesCarryTheBlocksWhenTheFactoryHasTheRunLoop)
{
	DrivenProcessor p ({false, true});
	auto block = p.start ({48000.0, 1024});
	// The handler opened its queue with a timer on the host's run loop and told the peer.
	ASSERT_EQ (p.host.timerCount (), 1u);
	ASSERT_EQ (p.collector->opened.size (), 1u);
	EXPECT_EQ (p.collector->opened[0].userContextID, kScopeContextId);
	EXPECT_EQ (p.collector->opened[0].blockSize, 8204u);

	runOneSend (p, *block);
	EXPECT_TRUE (p.collector->blocks.empty ()) << "messages go out from the timer only";
	EXPECT_EQ (p.host.fireTimers (), 1);
	ASSERT_EQ (p.collector->blocks.size (), 1u);
	EXPECT_EQ (p.collector->contexts[0], kScopeContextId);
	expectFirstSend (p.collector->blocks[0]);
	EXPECT_EQ (p.collector->unhandledMessages, 0);

	p.deactivate ();
	EXPECT_EQ (p.host.timerCount (), 0u);
	EXPECT_EQ (p.collector->closed, std::vector<DataExchangeUserContextID> {kScopeContextId});
}

TEST (ScopeRoads, MessageRoadHoldsSixBlocksBetweenTimerRuns)
{
	DrivenProcessor p ({false, true});
	auto block = p.start ({48000.0, 800});
	block->fillInput (0.5f);
	for (int i = 0; i < 8; ++i)
		block->run (p.audio (), 800);
	p.host.fireTimers ();
	EXPECT_EQ (p.collector->blocks.size (), 6u);
	block->run (p.audio (), 800);
	p.host.fireTimers ();
	ASSERT_EQ (p.collector->blocks.size (), 7u);
	EXPECT_EQ (p.collector->blocks.back ().newSampleCount, 800u);
}

struct NoRoadCase
{
	const char* name;
	bool runLoopInHostContext; // the host answers IRunLoop, but the factory does not have it
};

void PrintTo (const NoRoadCase& c, std::ostream* os)
{
	*os << c.name;
}

class NoRoad : public ::testing::TestWithParam<NoRoadCase>
{
};

TEST_P (NoRoad, WithoutApiOrFactoryRunLoopNothingIsSentAndProcessingGoesOn)
{
	DrivenProcessor p ({false, GetParam ().runLoopInHostContext});
	// As a host that never calls IPluginFactory3::setHostContext.
	p.factory->setHostContext (nullptr);
	auto block = p.start ({48000.0, 1024});
	EXPECT_EQ (p.host.timerCount (), 0u);
	EXPECT_TRUE (p.collector->opened.empty ());
	block->fillInput (0.25f);
	for (int i = 0; i < 20; ++i)
	{
		ASSERT_EQ (block->run (p.audio (), 1024), kResultOk);
		p.host.fireTimers ();
	}
	EXPECT_EQ (block->out (0)[1023], 0.25f);
	EXPECT_EQ (p.collector->messages, 0);
	EXPECT_TRUE (p.collector->blocks.empty ());
	// The sender keeps its rhythm and finds no block each time.
	EXPECT_EQ (p.processor->scopeCounter, 0);
	EXPECT_EQ (p.processor->scopeWrite, (20u * 1024u) % 16384u);
}

INSTANTIATE_TEST_SUITE_P (Table, NoRoad,
                          ::testing::Values (NoRoadCase {"PlainHost", false},
                                             NoRoadCase {"RunLoopOnlyInTheHostContext", true}),
                          [] (const auto& info) { return std::string (info.param.name); });
#endif

} // namespace
} // namespace Dovren::Test
