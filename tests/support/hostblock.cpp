/*
 * Drives a processor one block at a time as a host would, with test code filling the inputs and
 * reading the outputs. Points queued through addInput wait in inputChanges until run hands them to
 * process and then drops them; what the processor writes stays in outputChanges until the next run
 * clears it. outputPoints and lastOutput therefore report on the latest run.
 */
#include "support/hostblock.h"

#include <algorithm>

namespace Dovren::Test {

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
HostBlock::HostBlock (IComponent& component, int32 maxSamples) : maxSamples (maxSamples)
{
	// prepare has to come first: it allocates the channel buffers that the two fills write to.
	data.prepare (component, maxSamples, kSample32);
	fillInput (0.0f);
	fillOutput (0.0f);
}

//------------------------------------------------------------------------
void HostBlock::fillInput (float value)
{
	for (int32 c = 0; c < inputChannels (); ++c)
		fillInput (c, value);
}

//------------------------------------------------------------------------
void HostBlock::fillInput (int32 channel, float value)
{
	std::fill (in (channel), in (channel) + maxSamples, value);
}

//------------------------------------------------------------------------
void HostBlock::fillOutput (float value)
{
	for (int32 c = 0; c < outputChannels (); ++c)
		std::fill (out (c), out (c) + maxSamples, value);
}

//------------------------------------------------------------------------
void HostBlock::addInput (ParamID id, ParamValue value, int32 sampleOffset)
{
	int32 index = 0;
	// A second point for the same id goes into that id's existing queue. The index of the queue is
	// not needed, so the variable is reused for the point's index.
	if (auto* queue = inputChanges.addParameterData (id, index))
		queue->addPoint (sampleOffset, value, index);
}

//------------------------------------------------------------------------
tresult HostBlock::run (IAudioProcessor& processor, int32 numSamples)
{
	outputChanges.clearQueue ();
	// Must not exceed maxSamples, the length of the channel buffers.
	data.numSamples = numSamples;
	data.inputParameterChanges = &inputChanges;
	data.outputParameterChanges = withOutputChanges ? &outputChanges : nullptr;
	const tresult result = processor.process (data);
	inputChanges.clearQueue ();
	return result;
}

//------------------------------------------------------------------------
std::vector<ParamValue> HostBlock::outputPoints (ParamID id)
{
	std::vector<ParamValue> points;
	for (int32 i = 0; i < outputChanges.getParameterCount (); ++i)
	{
		auto* queue = outputChanges.getParameterData (i);
		if (!queue || queue->getParameterId () != id)
			continue;
		for (int32 p = 0; p < queue->getPointCount (); ++p)
		{
			int32 offset = 0;
			ParamValue value = 0.0;
			if (queue->getPoint (p, offset, value) == kResultTrue)
				points.push_back (value);
		}
	}
	return points;
}

//------------------------------------------------------------------------
std::optional<ParamValue> HostBlock::lastOutput (ParamID id)
{
	auto points = outputPoints (id);
	// An empty optional tells no output at all from an output of 0.0.
	if (points.empty ())
		return std::nullopt;
	return points.back ();
}

} // namespace Dovren::Test
