/*
 * Checks how the knob snaps values to its fine grid of evenly spaced positions and to a coarse
 * grid of multiples of the fine step, whichever way a value arrives: set directly, nudged, or
 * through the wheel, arrow keys or a drag. Most tests walk a table of cases, make a new knob for
 * each, send it one input and compare the stored value. Where edits are counted, an EditCounter
 * listens to the knob and has to be detached before either goes away. The drag tests also change a
 * process-wide knob mode and put it back afterwards.
 */
#include "editor/velmoknob.h"

#include "editorfixture.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;

SharedPointer<VelmoKnob> makeKnob (std::int32_t steps = 11, std::int32_t coarse = 1,
                                   float min = 0.f, float max = 1.f)
{
	auto knob = makeOwned<VelmoKnob> (CRect (0, 0, 60, 60));
	knob->setMin (min);
	knob->setMax (max);
	// Eleven is the count a new knob already has, so it is left as constructed, and tests with the
	// default count run on the constructor's own setting.
	if (steps != 11)
		knob->setStepCount (steps);
	knob->setCoarseStep (coarse);
	return knob;
}

TEST (VelmoKnob, StartsWithElevenFinePositions)
{
	auto knob = makeOwned<VelmoKnob> (CRect (0, 0, 60, 60));
	EXPECT_EQ (knob->getStepCount (), 11);
	EXPECT_EQ (knob->getCoarseStep (), 1);
	EXPECT_FLOAT_EQ (knob->getWheelInc (), 0.1f);
	EXPECT_FALSE (knob->getInverseBitmap ());
	EXPECT_EQ (knob->getTag (), -1);
}

TEST (VelmoKnob, StepCountAndCoarseStepHaveLowerLimits)
{
	struct Case
	{
		// The increment is 1 / (count - 1): 41 positions have 40 gaps and give 0.025. Two is the
		// smallest count with a gap at all; with one position the division would be by zero, so
		// lower requests are stored as 2.
		std::int32_t requested, stored;
		float wheelInc;
	} cases[] = {{1, 2, 1.f}, {0, 2, 1.f}, {-5, 2, 1.f}, {2, 2, 1.f}, {41, 41, 1.f / 40.f}};
	for (const auto& c : cases)
	{
		auto knob = makeOwned<VelmoKnob> (CRect (0, 0, 60, 60));
		// Inversion is switched on first, so that the check below shows setStepCount switching it
		// off, also when the requested count is raised to 2.
		knob->setInverseBitmap (true);
		knob->setStepCount (c.requested);
		EXPECT_EQ (knob->getStepCount (), c.stored) << c.requested;
		EXPECT_FLOAT_EQ (knob->getWheelInc (), c.wheelInc) << c.requested;
		EXPECT_FALSE (knob->getInverseBitmap ()) << c.requested;
	}
	for (std::int32_t coarse : {0, -3})
	{
		auto knob = makeKnob ();
		knob->setCoarseStep (coarse);
		EXPECT_EQ (knob->getCoarseStep (), 1) << coarse;
	}
	auto knob = makeKnob ();
	knob->setCoarseStep (4);
	EXPECT_EQ (knob->getCoarseStep (), 4);
}

TEST (VelmoKnob, SetValueSnapsToTheFineGrid)
{
	struct Case
	{
		// The stored value is min + k * (max - min) / (steps - 1), with k the nearest whole
		// position. For 46 in 20..80 with 11 positions, 26 / 60 * 10 = 4.33 gives k = 4 and 44; 48
		// gives 4.67, k = 5 and 50. Values outside the range end at its limits, and NaN ends at
		// the minimum instead of being stored.
		float min, max;
		std::int32_t steps;
		float given, stored;
	} cases[] = {
	    {0.f, 1.f, 11, 0.24f, 0.2f},  {0.f, 1.f, 11, 0.26f, 0.3f},  {0.f, 1.f, 11, -1.f, 0.f},
	    {0.f, 1.f, 11, 2.f, 1.f},     {0.f, 1.f, 11, 0.05f, 0.1f},  // halves go up
	    {20.f, 80.f, 11, 46.f, 44.f}, {20.f, 80.f, 11, 48.f, 50.f}, {0.f, 1.f, 2, 0.49f, 0.f},
	    {0.f, 1.f, 2, 0.51f, 1.f},    {0.f, 1.f, 41, 0.3f, 12.f / 40.f},
	    {0.f, 1.f, 11, std::numeric_limits<float>::quiet_NaN (), 0.f},
	};
	for (const auto& c : cases)
	{
		auto knob = makeKnob (c.steps, 1, c.min, c.max);
		knob->setValue (c.given);
		// Floats near 50 are about 4e-6 apart, so the 20..80 cases need more room than the 1e-6
		// used for values in 0..1.
		EXPECT_NEAR (knob->getValue (), c.stored, 1e-5f)
		    << c.min << ".." << c.max << " steps " << c.steps << " given " << c.given;
	}
}

TEST (VelmoKnob, SetValueNormalizedIsSnappedToo)
{
	auto knob = makeKnob (41);
	// The midpoint between positions 20 and 21 of 40 is 0.5125, so 0.5124 is 20.496 steps and
	// still rounds down to 20, which is 0.5.
	knob->setValueNormalized (0.5124f);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.5f);
}

TEST (VelmoKnob, EmptyRangeIsPassedThroughUnsnapped)
{
	// With min equal to max there is no width to divide by, so no grid position can be worked out
	// and the value has to bypass the snapping.
	auto knob = makeKnob (11, 1, 0.5f, 0.5f);
	knob->setValue (0.5f);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.5f);
	// An inverted range clamps as the base control does, without snapping to a grid.
	auto inverted = makeKnob (11, 1, 1.f, 0.f);
	inverted->setValue (0.37f);
	EXPECT_FLOAT_EQ (inverted->getValue (), std::clamp (0.37f, 1.f, 0.f));
}

TEST (VelmoKnob, QuantiseToFineAndCoarseGrids)
{
	auto knob = makeKnob (11, 3);
	struct Case
	{
		// x is normalised, whatever the knob's range. On the coarse grid 0.44 is 4.4 fine steps,
		// and 4.4 / 3 + 0.5 = 1.97 floors to multiple 1, that is 0.3. The top of the range, 1, is
		// ten fine steps and no multiple of three, so it falls back to 0.9.
		float x;
		bool fine;
		float expected;
	} cases[] = {
	    {0.5f, true, 0.5f},  {0.54f, true, 0.5f}, {0.5f, false, 0.6f}, // 5/3 + 0.5 floors to 2
	    {0.44f, false, 0.3f}, {1.f, false, 0.9f}, {2.f, false, 0.9f},   // 0.9 is the last multiple
	    {-1.f, false, 0.f},   {1.f, true, 1.f},
	};
	for (const auto& c : cases)
		EXPECT_NEAR (knob->quantise (c.x, c.fine), c.expected, 1e-6f) << c.x << " fine " << c.fine;
}

struct NudgeCase
{
	float start;
	std::int32_t direction;
	bool fine;
	float expected;
};

// A nudge starts from the snapped value, not the stored one: 0.5 upward goes to 0.6 and then 0.9,
// 0.5 downward to 0.6 and then 0.3. From 1 upward it snaps to 0.9 and has no further multiple to
// go to, so the value ends lower than it began.
TEST (VelmoKnob, NudgeSnapsFirstThenSteps)
{
	const NudgeCase cases[] = {
	    // 11 positions, coarse step 3: coarse positions 0, 0.3, 0.6, 0.9.
	    {0.5f, +1, false, 0.9f}, {0.5f, -1, false, 0.3f}, {1.f, +1, false, 0.9f},
	    {1.f, -1, false, 0.6f},  {0.9f, +1, true, 1.f},   {0.5f, +1, true, 0.6f},
	    {0.f, -1, true, 0.f},    {1.f, +1, true, 1.f},    {0.f, -1, false, 0.f},
	};
	for (const auto& c : cases)
	{
		auto knob = makeKnob (11, 3);
		knob->setValue (c.start);
		knob->setDirty (false); // as after a redraw: the shown value is the stored one
		EditCounter counter;
		knob->setListener (&counter);
		knob->nudge (c.direction, c.fine);
		EXPECT_NEAR (knob->getValue (), c.expected, 1e-6f)
		    << "from " << c.start << " dir " << c.direction << " fine " << c.fine;
		// One gesture per step, also where the value cannot move any further.
		EXPECT_EQ (counter.begins, 1);
		EXPECT_EQ (counter.ends, 1);
		// A change is reported only if the value ends elsewhere. Fine from 1 upward gives a begin
		// and an end without a change; coarse from 1 upward lands on 0.9 and counts as one.
		EXPECT_EQ (counter.valueChanges, std::abs (c.expected - c.start) > 1e-6f ? 1 : 0);
		// The counter is declared after the knob and so destroyed before it; without this the knob
		// would be left with a pointer to a dead listener.
		knob->setListener (nullptr);
	}
}

TEST (VelmoKnob, NudgeWithoutDirectionDoesNothing)
{
	auto knob = makeKnob ();
	knob->setValue (0.4f);
	EditCounter counter;
	knob->setListener (&counter);
	// Direction 0 opens no gesture at all, unlike a nudge that is stopped by the end of the range.
	knob->nudge (0, true);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.4f);
	EXPECT_EQ (counter.begins, 0);
	EXPECT_EQ (counter.ends, 0);
	knob->setListener (nullptr);
}

TEST (VelmoKnob, WheelStepsOnePositionWhateverTheDelta)
{
	struct Case
	{
		// Only the sign of deltaY counts: 0.01 and 25 both move one position. Shift selects the
		// fine grid.
		double deltaY;
		bool shift;
		float expected;
	} cases[] = {
	    {0.01, false, 0.9f}, {25.0, false, 0.9f}, {-3.0, false, 0.3f},
	    {1.0, true, 0.6f},   {-0.5, true, 0.4f},  {0.0, false, 0.5f},
	};
	for (const auto& c : cases)
	{
		auto knob = makeKnob (11, 3);
		knob->setValue (0.5f);
		MouseWheelEvent event;
		event.deltaY = c.deltaY;
		event.deltaX = 7.0; // ignored
		if (c.shift)
			event.modifiers.add (ModifierKey::Shift);
		knob->onMouseWheelEvent (event);
		EXPECT_NEAR (knob->getValue (), c.expected, 1e-6f) << c.deltaY << " shift " << c.shift;
		// A delta of 0 is consumed too, although it changes nothing: 0.5 is not even snapped to
		// the coarse 0.6.
		EXPECT_TRUE (static_cast<bool> (event.consumed)) << c.deltaY;
	}
}

TEST (VelmoKnob, ArrowKeysStepAndOtherKeysPassThrough)
{
	struct Case
	{
		VirtualKey key;
		EventType type;
		bool shift;
		bool consumed;
		// The start of 0.5 is no coarse position, so a key that is passed through but still
		// snapped the value would show up as 0.6.
		float expected;
	} cases[] = {
	    {VirtualKey::Up, EventType::KeyDown, false, true, 0.9f},
	    {VirtualKey::Right, EventType::KeyDown, false, true, 0.9f},
	    {VirtualKey::Down, EventType::KeyDown, false, true, 0.3f},
	    {VirtualKey::Left, EventType::KeyDown, false, true, 0.3f},
	    {VirtualKey::Up, EventType::KeyDown, true, true, 0.6f},
	    {VirtualKey::Left, EventType::KeyDown, true, true, 0.4f},
	    {VirtualKey::Up, EventType::KeyUp, false, false, 0.5f},
	    {VirtualKey::PageUp, EventType::KeyDown, false, false, 0.5f},
	    {VirtualKey::PageDown, EventType::KeyDown, false, false, 0.5f},
	    {VirtualKey::Escape, EventType::KeyDown, false, false, 0.5f},
	    {VirtualKey::None, EventType::KeyDown, false, false, 0.5f},
	};
	for (const auto& c : cases)
	{
		auto knob = makeKnob (11, 3);
		knob->setValue (0.5f);
		KeyboardEvent event (c.type);
		event.virt = c.key;
		if (c.shift)
			event.modifiers.add (ModifierKey::Shift);
		knob->onKeyboardEvent (event);
		EXPECT_NEAR (knob->getValue (), c.expected, 1e-6f) << static_cast<int> (c.key);
		EXPECT_EQ (static_cast<bool> (event.consumed), c.consumed) << static_cast<int> (c.key);
	}
}

TEST (VelmoKnob, RepeatedKeyDownsStepOnceEach)
{
	auto knob = makeKnob ();
	knob->setValue (0.f);
	for (int i = 0; i < 3; ++i)
	{
		KeyboardEvent event;
		event.virt = VirtualKey::Up;
		// Held keys arrive as repeats and have to step like the first press: three events of 0.1
		// each give 0.3.
		event.isRepeat = i > 0;
		knob->onKeyboardEvent (event);
	}
	EXPECT_NEAR (knob->getValue (), 0.3f, 1e-6f);
}

TEST (VelmoKnob, CopyKeepsTheStepSettings)
{
	auto knob = makeKnob (21, 4);
	// newCopy hands over a reference through a base class pointer; owned takes it without adding
	// another, so the copy is freed with the test.
	auto copy = owned (static_cast<VelmoKnob*> (knob->newCopy ()));
	EXPECT_EQ (copy->getStepCount (), 21);
	EXPECT_EQ (copy->getCoarseStep (), 4);
	copy->setValue (0.52f);
	EXPECT_FLOAT_EQ (copy->getValue (), 0.5f);
}

// A linear drag in a frame: the base knob moves the value continuously and the knob snaps it after
// each movement, to the coarse grid, or to the fine grid while the zoom modifier is held.
class KnobDrag : public ::testing::Test
{
protected:
	SharedPointer<CFrame> frame;
	// Not counted here: the frame owns the knob from addView on, and the pointer is dead after
	// removeAll.
	VelmoKnob* knob {nullptr};
	EditCounter counter;
	// Read while the fixture is constructed, before SetUp overwrites the process-wide mode.
	std::int32_t savedMode {CFrame::kDefaultKnobMode};

	void SetUp () override
	{
		CFrame::kDefaultKnobMode = kLinearMode;
		frame = makeOwned<CFrame> (CRect (0, 0, 300, 300), nullptr);
		knob = new VelmoKnob (CRect (0, 0, 60, 60));
		knob->setCoarseStep (3);
		knob->setListener (&counter);
		frame->addView (knob);
		// No window is opened for the frame, so it is told by hand that it is attached.
		frame->attached (frame);
	}
	void TearDown () override
	{
		// This has to come before removeAll, which releases the knob.
		knob->setListener (nullptr);
		frame->removeAll ();
		frame = nullptr;
		CFrame::kDefaultKnobMode = savedMode;
	}
};

TEST_F (KnobDrag, SnapsAfterEveryMovement)
{
	CPoint down (30, 30);
	ASSERT_EQ (knob->onMouseDown (down, CButtonState (kLButton)), kMouseEventHandled);
	// Linear mode maps 200 pixels to the whole range: 44 pixels upward are 0.22, whose nearest
	// coarse position (multiples of 0.3) is 0.3.
	CPoint moved (30, 30 - 44);
	EXPECT_EQ (knob->onMouseMoved (moved, CButtonState (kLButton)), kMouseEventHandled);
	EXPECT_NEAR (knob->getValue (), 0.3f, 1e-6f);
	ASSERT_FALSE (counter.reported.empty ());
	// The listener's last report must be the snapped 0.3, not the 0.22 that the movement alone
	// amounts to.
	EXPECT_NEAR (counter.reported.back (), 0.3f, 1e-6f);
	CPoint up (30, 30 - 44);
	knob->onMouseUp (up, CButtonState (kLButton));
	// The whole drag is one gesture, opened by the press and closed by the release.
	EXPECT_EQ (counter.begins, 1);
	EXPECT_EQ (counter.ends, 1);
}

TEST_F (KnobDrag, ZoomModifierSnapsToTheFineGrid)
{
	CPoint down (30, 30);
	const CButtonState withModifier (kLButton | CControl::kZoomModifier);
	knob->onMouseDown (down, withModifier);
	// With the modifier the base knob's range grows by its zoom factor 1.5 to 300 pixels: 66
	// pixels to the right are 0.22, whose nearest fine position is 0.2 (coarse would be 0.3).
	CPoint moved (30 + 66, 30);
	knob->onMouseMoved (moved, withModifier);
	EXPECT_NEAR (knob->getValue (), 0.2f, 1e-6f);
	knob->onMouseUp (moved, CButtonState (kLButton));
}

TEST_F (KnobDrag, UnhandledMovesAreNotSnapped)
{
	knob->setValue (0.f);
	CPoint moved (30, 10);
	// No mouse-down: the base does not handle the move, and nothing is snapped or reported.
	EXPECT_NE (knob->onMouseMoved (moved, CButtonState (kLButton)), kMouseEventHandled);
	EXPECT_EQ (counter.valueChanges, 0);
}

} // namespace
} // namespace Dovren::Test
