// The receive side of the scope stream: which blocks are taken, what they change, and the two
// roads on which they arrive (direct receiver calls and messages through notify).
#include "controllerfixture.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The controller is constructed but never initialised, so these tests rest on the values the
// constructor leaves. gtest builds a new fixture for every test, so the counter and the ring start
// fresh each time.
struct ScopeReceiver : ::testing::Test
{
	IPtr<OrvikVelmoController> controller {owned (new OrvikVelmoController)};

	// The block merely points into `b.bytes`, so `b` has to stay alive and unresized during the
	// call. The default id is the scope's own; other ids are passed to show that the block is
	// refused.
	void receive (ScopeBytes& b, DataExchangeUserContextID id = kScopeContextId)
	{
		auto block = b.block ();
		controller->onDataExchangeBlocksReceived (id, 1, &block, false);
	}
	// Copies the arrays out of the controller, so a snapshot taken earlier keeps its values when
	// later blocks arrive.
	ReceiveSnapshot snapshot () const { return ReceiveSnapshot (*controller); }
};

TEST_F (ScopeReceiver, StartsEmptyAtFortyEightKilohertz)
{
	EXPECT_EQ (controller->scopeCount, 0u);
	EXPECT_EQ (controller->scopeSampleRate, 48000.f);
	EXPECT_EQ (controller->historyWrite, 0);
	EXPECT_EQ (controller->blocksReceived, 0u);
	EXPECT_EQ (controller->displayMode, 0);
	for (float s : controller->scopeSamples)
		ASSERT_EQ (s, 0.f);
	for (float s : controller->historyRing)
		ASSERT_EQ (s, 0.f);
}

TEST_F (ScopeReceiver, IgnoresOtherQueuesEmptyCallsAndShortBlocks)
{
	ScopeBytes valid (2048, 2048, 44100.f, rampSamples ());
	// One byte short of a whole block, with a header that would be accepted. This pins the size
	// check to the full struct and not just to the header.
	ScopeBytes shortBlock (2048, 2048, 44100.f, rampSamples (), sizeof (ScopeBlock) - 1);
	const auto before = snapshot ();

	// The same bytes are valid under the scope's id, so the foreign id is the sole reason to
	// refuse these two calls.
	receive (valid, 2);
	receive (valid, 0);
	receive (shortBlock);
	auto block = valid.block ();
	controller->onDataExchangeBlocksReceived (kScopeContextId, 0, &block, false);
	controller->onDataExchangeBlocksReceived (kScopeContextId, 1, nullptr, false);
	// The size is right and the pointer is null, so a size check alone would let this block
	// through to a read from null.
	DataExchangeBlock nullData {nullptr, sizeof (ScopeBlock), 0};
	controller->onDataExchangeBlocksReceived (kScopeContextId, 1, &nullData, false);

	EXPECT_TRUE (snapshot () == before);
}

TEST_F (ScopeReceiver, TakesAFullBlockAndCountsIt)
{
	ScopeBytes b (2048, 2048, 44100.f, rampSamples ());
	receive (b);
	EXPECT_EQ (controller->scopeCount, 2048u);
	EXPECT_EQ (controller->scopeSampleRate, 44100.f);
	EXPECT_EQ (controller->blocksReceived, 1u);
	EXPECT_EQ (controller->historyWrite, 2048);
	for (int i = 0; i < 2048; ++i)
	{
		ASSERT_EQ (controller->scopeSamples[i], i + 1.f) << i;
		ASSERT_EQ (controller->historyRing[i], i + 1.f) << i;
	}
	// The entry just past the 2048 appended ones must still be 0, which shows the copy stops in
	// time.
	EXPECT_EQ (controller->historyRing[2048], 0.f);
}

TEST_F (ScopeReceiver, LongerBlocksAreTakenAsScopeBlocks)
{
	// The 100 extra bytes are ignored. Of the 2048 samples only 10 are new, so the history
	// position moves to 10 while the rate comes from the header as usual.
	ScopeBytes b (2048, 10, 96000.f, rampSamples (), sizeof (ScopeBlock) + 100);
	receive (b);
	EXPECT_EQ (controller->blocksReceived, 1u);
	EXPECT_EQ (controller->scopeSampleRate, 96000.f);
	EXPECT_EQ (controller->historyWrite, 10);
}

// The bases 1000, 5000 and 9000 make the origin of any sample visible. The new samples of the
// first two blocks are not appended either: the history must match that of a second controller
// that was given the third block alone.
TEST_F (ScopeReceiver, SeveralBlocksInOneCallCountOnlyTheLast)
{
	ScopeBytes first (2048, 2048, 44100.f, rampSamples (2048, 1000.f));
	ScopeBytes second (1000, 700, 88200.f, rampSamples (2048, 5000.f));
	ScopeBytes third (1500, 300, 96000.f, rampSamples (2048, 9000.f));
	DataExchangeBlock blocks[] = {first.block (), second.block (), third.block ()};
	controller->onDataExchangeBlocksReceived (kScopeContextId, 3, blocks, false);

	OrvikVelmoController onlyThird;
	auto block = third.block ();
	onlyThird.onDataExchangeBlocksReceived (kScopeContextId, 1, &block, false);

	EXPECT_TRUE (snapshot () == ReceiveSnapshot (onlyThird));
	EXPECT_EQ (controller->blocksReceived, 1u);
	EXPECT_EQ (controller->scopeSampleRate, 96000.f);
}

// With 12 bytes only the three header fields fit, and `put` drops every sample. The receiver looks
// at the last block and does not fall back to the good one before it, so nothing changes at all.
TEST_F (ScopeReceiver, ALastBlockTooShortDropsTheWholeCall)
{
	ScopeBytes good (2048, 2048, 44100.f, rampSamples ());
	ScopeBytes tooShort (2048, 2048, 44100.f, rampSamples (), 12);
	DataExchangeBlock blocks[] = {good.block (), tooShort.block ()};
	const auto before = snapshot ();
	controller->onDataExchangeBlocksReceived (kScopeContextId, 2, blocks, false);
	EXPECT_TRUE (snapshot () == before);
}

TEST_F (ScopeReceiver, ClipsSampleCountsAboveTheBlock)
{
	// Samples beyond the 2048 of the block would be read from past its end.
	ScopeBytes b (3000, 3000, 48000.f, rampSamples ());
	receive (b);
	EXPECT_EQ (controller->scopeCount, 2048u);
	EXPECT_EQ (controller->scopeSamples[2047], 2048.f);
	EXPECT_EQ (controller->historyWrite, 2048);

	// The largest unsigned count would be -1 if it were read as signed, so the clip to 2048 has to
	// happen on the unsigned value. The second block adds another 2048 samples, which moves the
	// history position from 2048 to 4096.
	ScopeBytes huge (0xFFFFFFFFu, 0xFFFFFFFFu, 48000.f, rampSamples (2048, 10.f));
	receive (huge);
	EXPECT_EQ (controller->scopeCount, 2048u);
	EXPECT_EQ (controller->scopeSamples[0], 11.f);
	EXPECT_EQ (controller->historyWrite, 4096);
}

// `kept` is the rate after the block has arrived. For a refused rate it is the one accepted before
// it.
struct RateCase
{
	float sent;
	float kept;
};

// The cases share one controller and depend on their order: 800 and 1000 leave the 44100 of the
// first case in place, and NaN, -96000 and 0 leave 1000.5. The limit itself is refused. NaN
// compares false with everything, so the test for a good rate must be one that NaN fails.
TEST_F (ScopeReceiver, KeepsOnlySampleRatesAboveOneKilohertz)
{
	const RateCase cases[] = {
	    {44100.f, 44100.f},
	    {800.f, 44100.f},
	    {1000.f, 44100.f},
	    {1000.5f, 1000.5f},
	    {std::numeric_limits<float>::quiet_NaN (), 1000.5f},
	    {-96000.f, 1000.5f},
	    {0.f, 1000.5f},
	    {192000.f, 192000.f},
	};
	for (const auto& tc : cases)
	{
		ScopeBytes b (2048, 0, tc.sent, rampSamples ());
		receive (b);
		EXPECT_EQ (controller->scopeSampleRate, tc.kept) << tc.sent;
	}
}

// `appended` is the smaller of the two counts, and `firstAppended` is `sampleCount` minus
// `appended`. For 2048 samples with 100 new ones that gives 100 samples from index 1948; for 10
// with 4 new ones, 4 samples from index 6.
struct NewSamplesCase
{
	std::uint32_t sampleCount;
	std::uint32_t newSamples;
	std::uint32_t firstAppended; // index into the block of the first sample appended
	std::int32_t appended;
};

TEST_F (ScopeReceiver, AppendsOnlyTheNewestSamplesToTheHistory)
{
	const NewSamplesCase cases[] = {
	    {2048, 100, 1948, 100},
	    {2048, 5000, 0, 2048},
	    {2048, 2048, 0, 2048},
	    {2048, 1, 2047, 1},
	    {10, 20, 0, 10},   // never more than the block's own samples
	    {10, 4, 6, 4},
	};
	for (const auto& tc : cases)
	{
		// A new controller for each case, so the history position starts at 0 and equals the
		// number of samples appended.
		IPtr<OrvikVelmoController> c = owned (new OrvikVelmoController);
		ScopeBytes b (tc.sampleCount, tc.newSamples, 48000.f, rampSamples ());
		auto block = b.block ();
		c->onDataExchangeBlocksReceived (kScopeContextId, 1, &block, false);

		EXPECT_EQ (c->scopeCount, tc.sampleCount) << tc.newSamples;
		EXPECT_EQ (c->historyWrite, tc.appended) << tc.newSamples;
		// The ramp holds index + 1, so ring entry k must be `firstAppended` + k + 1. In the first
		// case entry 0 is 1949 and entry 99 is 2048.
		for (std::int32_t k = 0; k < tc.appended; ++k)
			ASSERT_EQ (c->historyRing[k], static_cast<float> (tc.firstAppended + k + 1))
			    << tc.newSamples << " at " << k;
		EXPECT_EQ (c->historyRing[tc.appended], 0.f) << tc.newSamples;
		EXPECT_EQ (c->blocksReceived, 1u);
	}
}

TEST_F (ScopeReceiver, NoNewSamplesReplacesTheTraceButNotTheHistory)
{
	ScopeBytes first (2048, 2048, 48000.f, rampSamples ());
	receive (first);
	const std::vector<float> history (std::begin (controller->historyRing),
	                                  std::end (controller->historyRing));

	// The base of 100 makes each sample differ from the first block's, so a trace that was not
	// replaced would show up.
	ScopeBytes again (2048, 0, 48000.f, rampSamples (2048, 100.f));
	receive (again);
	EXPECT_EQ (controller->scopeSamples[0], 101.f);
	EXPECT_EQ (controller->scopeSamples[2047], 2148.f);
	EXPECT_EQ (controller->historyWrite, 2048);
	EXPECT_TRUE (std::equal (history.begin (), history.end (), std::begin (controller->historyRing)));
	EXPECT_EQ (controller->blocksReceived, 2u);
}

TEST_F (ScopeReceiver, AnEmptyBlockIsCountedAndChangesNoSamples)
{
	ScopeBytes first (2048, 2048, 48000.f, rampSamples ());
	receive (first);
	auto before = snapshot ();

	// The 500 new samples are clipped to a sample count of 0, so nothing is appended. The header
	// still counts: the rate changes and the block is added to `blocksReceived`.
	ScopeBytes empty (0, 500, 44100.f, rampSamples (2048, 100.f));
	receive (empty);
	auto after = snapshot ();
	EXPECT_EQ (after.scopeCount, 0u);
	EXPECT_EQ (after.scopeSamples, before.scopeSamples);
	EXPECT_EQ (after.historyRing, before.historyRing);
	EXPECT_EQ (after.historyWrite, before.historyWrite);
	EXPECT_EQ (after.scopeSampleRate, 44100.f);
	EXPECT_EQ (after.blocksReceived, 2u);
}

TEST_F (ScopeReceiver, HistoryWrapsAtTheEndOfTheRing)
{
	// Puts the write position two entries before the end of the 8192-entry ring. Four new samples
	// then land at 8190, 8191, 0 and 1, and the position ends at 2.
	controller->historyWrite = 8190;
	ScopeBytes b (2048, 4, 48000.f, rampSamples ());
	receive (b);
	// The block's last four samples, 2045..2048, oldest first.
	EXPECT_EQ (controller->historyRing[8190], 2045.f);
	EXPECT_EQ (controller->historyRing[8191], 2046.f);
	EXPECT_EQ (controller->historyRing[0], 2047.f);
	EXPECT_EQ (controller->historyRing[1], 2048.f);
	EXPECT_EQ (controller->historyRing[2], 0.f);
	EXPECT_EQ (controller->historyWrite, 2);
}

TEST_F (ScopeReceiver, ReadsBlocksAtAnyAlignment)
{
	// Message-road blocks sit wherever the host's attribute list put them.
	ScopeBytes b (2048, 2048, 44100.f, rampSamples ());
	// One spare byte in front moves the block to an odd address, where reading through a cast
	// `ScopeBlock` pointer would be undefined. The values must come out the same as from an
	// aligned block.
	std::vector<std::uint8_t> shifted (b.bytes.size () + 1);
	std::copy (b.bytes.begin (), b.bytes.end (), shifted.begin () + 1);
	DataExchangeBlock block {shifted.data () + 1, static_cast<uint32> (b.bytes.size ()), 0};
	controller->onDataExchangeBlocksReceived (kScopeContextId, 1, &block, false);
	EXPECT_EQ (controller->scopeSampleRate, 44100.f);
	EXPECT_EQ (controller->scopeSamples[2047], 2048.f);
	EXPECT_EQ (controller->historyRing[0], 1.f);
}

TEST_F (ScopeReceiver, QueueEventsAskForMainThreadDeliveryAndKeepTheState)
{
	ScopeBytes b (2048, 2048, 44100.f, rampSamples ());
	receive (b);
	const auto before = snapshot ();
	for (DataExchangeUserContextID id : {0u, 1u, 2u, 0xFFFFFFFFu})
		for (uint32 size : {0u, 8204u, 0xFFFFFFFFu})
		{
			// Starts as true so that the check below proves `queueOpened` wrote false, for foreign
			// ids and odd sizes as well.
			TBool background = true;
			controller->queueOpened (id, size, background);
			EXPECT_FALSE (background) << id << " " << size;
		}
	controller->queueClosed (kScopeContextId);
	EXPECT_TRUE (snapshot () == before);
}

//------------------------------------------------------------------------
// The message road: the processor's handler falls back to messages over the connection when the
// host has no data-exchange API.
IPtr<IMessage> message (const char* id)
{
	// `owned` takes over the reference that `new` created, so the message is released with its
	// last pointer. A null id leaves the message without one.
	auto msg = owned (new HostMessage);
	if (id)
		msg->setMessageID (id);
	return msg;
}

TEST_F (ScopeReceiver, TakesBlocksAndQueueEventsFromMessages)
{
	ScopeBytes b (2048, 2048, 44100.f, rampSamples ());
	// The message ids and attribute names here are spelled out as the SDK's data-exchange fallback
	// sends them, and must match them exactly.
	auto data = message ("DataExchange");
	data->getAttributes ()->setInt ("UserContextID", kScopeContextId);
	data->getAttributes ()->setBinary ("Data", b.bytes.data (), static_cast<uint32> (b.bytes.size ()));
	EXPECT_EQ (controller->notify (data), kResultOk);
	EXPECT_EQ (controller->blocksReceived, 1u);
	EXPECT_EQ (controller->scopeSampleRate, 44100.f);
	EXPECT_EQ (controller->scopeSamples[100], 101.f);

	auto opened = message ("DataExchangeQueueOpened");
	opened->getAttributes ()->setInt ("UserContextID", kScopeContextId);
	opened->getAttributes ()->setInt ("BlockSize", sizeof (ScopeBlock));
	EXPECT_EQ (controller->notify (opened), kResultOk);

	auto closed = message ("DataExchangeQueueClosed");
	closed->getAttributes ()->setInt ("UserContextID", kScopeContextId);
	EXPECT_EQ (controller->notify (closed), kResultOk);
	// The queue events are accepted by the handler but are not counted as blocks.
	EXPECT_EQ (controller->blocksReceived, 1u);
}

TEST_F (ScopeReceiver, OtherMessagesGoToTheBaseAndChangeNothing)
{
	const auto before = snapshot ();
	auto other = message ("SomethingElse");
	EXPECT_NE (controller->notify (other), kResultOk);

	// A data message without its payload is not the handler's.
	auto noData = message ("DataExchange");
	noData->getAttributes ()->setInt ("UserContextID", kScopeContextId);
	EXPECT_NE (controller->notify (noData), kResultOk);

	ScopeBytes b (2048, 2048, 44100.f, rampSamples ());
	auto otherQueue = message ("DataExchange");
	otherQueue->getAttributes ()->setInt ("UserContextID", 7);
	otherQueue->getAttributes ()->setBinary ("Data", b.bytes.data (), static_cast<uint32> (b.bytes.size ()));
	// The handler claims any complete data message, so the answer is kResultOk although the
	// receiver ignores id 7. The result tells who handled the message, not whether its block was
	// used.
	EXPECT_EQ (controller->notify (otherQueue), kResultOk);

	// A host message whose id was never set, and no message at all.
	auto unnamed = message (nullptr);
	EXPECT_NE (controller->notify (unnamed), kResultOk);
	EXPECT_NE (controller->notify (nullptr), kResultOk);

	EXPECT_TRUE (snapshot () == before);
}

} // namespace
} // namespace Dovren::Test
