// One host's process call for a component's main buses, built from the SDK's hosting helpers.
//
// HostBlock prepares a HostProcessData from the component's buses as they are now (call
// setBusArrangements first), with channel buffers of maxSamples floats owned by the
// HostProcessData, and two ParameterChanges for the input and the output queues. Per block:
// fill the inputs (in), queue parameter points (addInput), then run (numSamples); afterwards read
// the outputs (out) and the output queues (outputPoints, lastOutput). run clears the input
// queues after the call and the output queues before it, as a host does per block, and never
// allocates at that point, so a realtime test can measure around it.
#pragma once

#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <optional>
#include <vector>

namespace Dovren::Test {

class HostBlock
{
public:
	HostBlock (Steinberg::Vst::IComponent& component, Steinberg::int32 maxSamples);

	Steinberg::Vst::HostProcessData data;
	Steinberg::Vst::ParameterChanges inputChanges {16};
	Steinberg::Vst::ParameterChanges outputChanges {16};
	// Set false to make run pass no output parameter changes (a host that wants no meters).
	bool withOutputChanges = true;

	Steinberg::int32 inputChannels () const { return data.inputs[0].numChannels; }
	Steinberg::int32 outputChannels () const { return data.outputs[0].numChannels; }
	float* in (Steinberg::int32 channel) { return data.inputs[0].channelBuffers32[channel]; }
	float* out (Steinberg::int32 channel) { return data.outputs[0].channelBuffers32[channel]; }
	// Every sample of every input channel (or of one channel) set to value; samples up to maxSamples.
	void fillInput (float value);
	void fillInput (Steinberg::int32 channel, float value);
	// Every output sample set to value, to see which ones the processor writes.
	void fillOutput (float value);

	// Queues a point for the next run.
	void addInput (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
	               Steinberg::int32 sampleOffset = 0);

	// One process call of numSamples.
	Steinberg::tresult run (Steinberg::Vst::IAudioProcessor& processor, Steinberg::int32 numSamples);

	// The points that the last run wrote for id, in order, and the last of them.
	std::vector<Steinberg::Vst::ParamValue> outputPoints (Steinberg::Vst::ParamID id);
	std::optional<Steinberg::Vst::ParamValue> lastOutput (Steinberg::Vst::ParamID id);

	const Steinberg::int32 maxSamples;
};

} // namespace Dovren::Test
