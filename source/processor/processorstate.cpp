// The processor's state stream: version, position count and the three knob positions, five
// little-endian int32 values. Nothing else is stored: meters, scope and filter history start afresh.
#include "processor/processor.h"

#include "processor/orvikids.h"

#include "base/source/fstreamer.h"

#include <algorithm>

namespace Dovren {

using namespace Steinberg;

namespace {

constexpr int32 kStateVersion = 1;
constexpr int32 kPositionCount = kKnobSteps + 1; // positions 0..40

// A stored position counted in `count` positions, as one of ours: clamped into the stored range,
// then scaled to the nearest of our positions with halves upward. The intermediate is 64-bit so
// that any int32 count is exact.
int32 restoredPosition (int32 position, int32 count)
{
	position = std::clamp (position, 0, count - 1);
	if (count == kPositionCount)
		return position;
	const int64 last = count - 1;
	const int64 scaled = (static_cast<int64> (position) * kKnobSteps + last / 2) / last;
	return static_cast<int32> (std::min<int64> (scaled, kKnobSteps));
}

} // namespace

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	IBStreamer streamer (state, kLittleEndian);
	streamer.writeInt32 (kStateVersion);
	streamer.writeInt32 (kPositionCount);
	// The steps in force: the engine receives exactly these at the start of every block.
	for (const auto& step : knobSteps)
		streamer.writeInt32 (step.load (std::memory_order_relaxed));
	return kResultOk;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::setState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	IBStreamer streamer (state, kLittleEndian);
	int32 version = 0;
	if (!streamer.readInt32 (version))
		return kResultFalse;
	// Any version is read: the layout has not changed since the first.
	int32 count = 0;
	if (!streamer.readInt32 (count) || count <= 1)
		count = kPositionCount;
	int32 positions[3] = {0, 0, 0};
	for (auto& position : positions)
	{
		int32 stored = 0;
		if (streamer.readInt32 (stored))
			position = restoredPosition (stored, count);
	}
	// Handed to the engine by the next process call, on the audio thread.
	for (int32 i = 0; i < 3; ++i)
		knobSteps[i].store (positions[i], std::memory_order_relaxed);
	return kResultOk;
}

} // namespace Dovren
