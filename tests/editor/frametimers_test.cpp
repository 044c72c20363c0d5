// The module's timers for hosts that offer a run loop only through an editor's frame: which run
// loop serves them as editors open and close, and what is left registered afterwards. The test
// host's run loop records registrations and runs its timers only when told (fireTimers).
#include "editor/frametimers.h"

#include "support/testhost.h"

#include "base/source/timer.h"

#include <gtest/gtest.h>

#include <string>

namespace Dovren::Test {
namespace {

using namespace Steinberg;

struct CountingCallback : ITimerCallback
{
	void onTimer (Timer*) override { ++calls; }
	int calls = 0;
};

// Two editors; each has its own run loop unless a test lends the same one twice.
struct FrameTimersTest : ::testing::Test
{
	void TearDown () override
	{
		FrameTimers::withdrawRunLoop (&editorA);
		FrameTimers::withdrawRunLoop (&editorB);
	}

	Linux::IRunLoop* loopA () { return &hostA; }
	Linux::IRunLoop* loopB () { return &hostB; }

	TestHost hostA {{false, true}};
	TestHost hostB {{false, true}};
	CountingCallback callback;
	const int editorA = 0;
	const int editorB = 0;
};

TEST_F (FrameTimersTest, ExistsWithoutRunLoopAndRunsOnlyWhileAnEditorLendsOne)
{
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 1));
	ASSERT_TRUE (timer) << "a host without a run loop for the factory still gets a timer";

	FrameTimers::lendRunLoop (&editorA, loopA ());
	ASSERT_EQ (hostA.timerCount (), 1u);
	EXPECT_EQ (hostA.fireTimers (), 1);
	EXPECT_EQ (callback.calls, 1);

	FrameTimers::withdrawRunLoop (&editorA);
	EXPECT_EQ (hostA.timerCount (), 0u);
	EXPECT_EQ (hostA.fireTimers (), 0);

	// Opening an editor again registers it again.
	FrameTimers::lendRunLoop (&editorA, loopA ());
	EXPECT_EQ (hostA.fireTimers (), 1);
	EXPECT_EQ (callback.calls, 2);
	timer->stop ();
	EXPECT_EQ (hostA.timerCount (), 0u);
}

TEST_F (FrameTimersTest, CreatedWhileAnEditorIsOpenRegistersAtOnce)
{
	FrameTimers::lendRunLoop (&editorA, loopA ());
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 50));
	ASSERT_EQ (hostA.timerCount (), 1u);
	EXPECT_EQ (hostA.lastTimerInterval (), 50u);
	timer->stop ();
	EXPECT_EQ (hostA.timerCount (), 0u);
}

TEST_F (FrameTimersTest, ATimerReleasedWhileRegisteredGoesWhenItsEditorCloses)
{
	FrameTimers::lendRunLoop (&editorA, loopA ());
	// The run loop holds the last reference, which it drops when the timer is unregistered.
	FrameTimers::create (&callback, 1)->release ();
	ASSERT_EQ (hostA.timerCount (), 1u);
	FrameTimers::withdrawRunLoop (&editorA);
	EXPECT_EQ (hostA.timerCount (), 0u);
	FrameTimers::lendRunLoop (&editorA, loopA ());
	EXPECT_EQ (hostA.timerCount (), 0u);
}

TEST_F (FrameTimersTest, AStoppedTimerStaysUnregistered)
{
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 1));
	timer->stop ();
	FrameTimers::lendRunLoop (&editorA, loopA ());
	EXPECT_EQ (hostA.timerCount (), 0u);
	EXPECT_EQ (hostA.fireTimers (), 0);
	EXPECT_EQ (callback.calls, 0);
}

TEST_F (FrameTimersTest, MovesToTheNextOpenEditorWhenTheServingOneCloses)
{
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 1));
	FrameTimers::lendRunLoop (&editorA, loopA ());
	FrameTimers::lendRunLoop (&editorB, loopB ());
	// Served once, by the editor that opened first.
	EXPECT_EQ (hostA.timerCount (), 1u);
	EXPECT_EQ (hostB.timerCount (), 0u);

	FrameTimers::withdrawRunLoop (&editorA);
	EXPECT_EQ (hostA.timerCount (), 0u) << "nothing left on the run loop of a closed editor";
	EXPECT_EQ (hostB.timerCount (), 1u);
	EXPECT_EQ (hostB.fireTimers (), 1);

	FrameTimers::withdrawRunLoop (&editorB);
	EXPECT_EQ (hostB.timerCount (), 0u);
	EXPECT_EQ (callback.calls, 1);
}

TEST_F (FrameTimersTest, ALaterEditorClosingFirstChangesNothing)
{
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 1));
	FrameTimers::lendRunLoop (&editorA, loopA ());
	FrameTimers::lendRunLoop (&editorB, loopB ());
	FrameTimers::withdrawRunLoop (&editorB);
	EXPECT_EQ (hostA.timerCount (), 1u);
	EXPECT_EQ (hostB.timerCount (), 0u);
	FrameTimers::withdrawRunLoop (&editorA);
	EXPECT_EQ (hostA.timerCount (), 0u);
}

TEST_F (FrameTimersTest, OneRunLoopLentByTwoEditorsServesUntilTheLastCloses)
{
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 1));
	FrameTimers::lendRunLoop (&editorA, loopA ());
	FrameTimers::lendRunLoop (&editorB, loopA ());
	EXPECT_EQ (hostA.timerCount (), 1u);
	FrameTimers::withdrawRunLoop (&editorA);
	EXPECT_EQ (hostA.timerCount (), 1u);
	EXPECT_EQ (hostA.fireTimers (), 1);
	FrameTimers::withdrawRunLoop (&editorB);
	EXPECT_EQ (hostA.timerCount (), 0u);
}

TEST_F (FrameTimersTest, AFrameWithoutRunLoopLendsNothing)
{
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, 1));
	FrameTimers::lendRunLoop (&editorA, nullptr);
	FrameTimers::lendRunLoop (&editorB, loopB ());
	EXPECT_EQ (hostB.timerCount (), 1u);
}

TEST_F (FrameTimersTest, LeavingTheModuleUnregistersAndForgetsTheRunLoops)
{
	// The data-exchange handler's way: a smart pointer that adds its own reference, a stop, and
	// only that reference dropped. Leaving the module frees what is left.
	IPtr<Timer> handlers = FrameTimers::create (&callback, 1);
	handlers->stop ();
	handlers = nullptr;

	IPtr<Timer> running = owned (FrameTimers::create (&callback, 1));
	FrameTimers::lendRunLoop (&editorA, loopA ());
	ASSERT_EQ (hostA.timerCount (), 1u);
	FrameTimers::leaveModule ();
	EXPECT_EQ (hostA.timerCount (), 0u);
	IPtr<Timer> later = owned (FrameTimers::create (&callback, 1));
	EXPECT_EQ (hostA.timerCount (), 0u) << "the run loop was forgotten";
}

TEST (FrameTimers, RefusesWhatTheSdkTimerRefuses)
{
	CountingCallback callback;
	EXPECT_EQ (FrameTimers::create (nullptr, 16), nullptr);
	EXPECT_EQ (FrameTimers::create (&callback, 0), nullptr);
}

struct IntervalCase
{
	Steinberg::uint32 asked;
	Steinberg::uint32 registered;
};

class FrameTimerInterval : public ::testing::TestWithParam<IntervalCase>
{
};

TEST_P (FrameTimerInterval, ShortIntervalsAreServedAtTheLampsPace)
{
	TestHost host {{false, true}};
	const int editor = 0;
	CountingCallback callback;
	FrameTimers::lendRunLoop (&editor, &host);
	IPtr<Timer> timer = owned (FrameTimers::create (&callback, GetParam ().asked));
	EXPECT_EQ (host.lastTimerInterval (), GetParam ().registered);
	timer = nullptr;
	FrameTimers::withdrawRunLoop (&editor);
}

INSTANTIATE_TEST_SUITE_P (Table, FrameTimerInterval,
                          ::testing::Values (IntervalCase {1, 16}, IntervalCase {15, 16},
                                             IntervalCase {16, 16}, IntervalCase {40, 40}),
                          [] (const auto& info) {
	                          return "Asked" + std::to_string (info.param.asked) + "ms";
                          });

} // namespace
} // namespace Dovren::Test
