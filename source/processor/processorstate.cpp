// The processor's state stream: version, position count and the three knob positions, five
// little-endian int32 values. Nothing else is stored: meters, scope and filter history start afresh.
#include "processor/processor.h"

#include "processor/statestream.h"

namespace Dovren {

using namespace Steinberg;

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	IBStreamer streamer (state, kLittleEndian);
	streamer.writeInt32 (kStateVersion);
	streamer.writeInt32 (kStatePositionCount);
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
	int32 positions[3] = {0, 0, 0};
	if (!readStatePositions (streamer, positions))
		return kResultFalse;
	// Handed to the engine by the next process call, on the audio thread.
	for (int32 i = 0; i < 3; ++i)
		knobSteps[i].store (positions[i], std::memory_order_relaxed);
	return kResultOk;
}

} // namespace Dovren
