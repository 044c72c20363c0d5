// A processor driven by a test host through its interfaces, set up the way a host does it:
// created, initialised with the host context, connected to a scope collector (the controller's
// place), bus arrangements and processing set up, activated. Teardown runs the host's order in
// reverse: deactivate, disconnect, terminate, release.
#pragma once

#include "processor/orvikids.h"
#include "processor/processor.h"
#include "processor/scopeblock.h"
#include "support/hostblock.h"
#include "support/scopecollector.h"
#include "support/streams.h"
#include "support/testhost.h"

#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <memory>

namespace Dovren::Test {

struct ProcessorSetup
{
	double sampleRate = 48000.0;
	Steinberg::int32 maxSamplesPerBlock = 512;
	Steinberg::Vst::SpeakerArrangement input = Steinberg::Vst::SpeakerArr::kStereo;
	Steinberg::Vst::SpeakerArrangement output = Steinberg::Vst::SpeakerArr::kStereo;
};

class DrivenProcessor
{
public:
	// The host offers the data-exchange API unless told otherwise; it is handed to an SDK plug-in
	// factory as a host hands its context to the module's factory.
	explicit DrivenProcessor (HostFeatures features = {true, false})
	: host (features)
	, factory (Steinberg::owned (new Steinberg::CPluginFactory (Steinberg::PFactoryInfo ())))
	, factoryContext (factory, static_cast<Steinberg::Vst::IHostApplication*> (&host))
	, collector (Steinberg::owned (new ScopeCollector))
	, processor (Steinberg::owned (static_cast<OrvikVelmoProcessor*> (
	      static_cast<Steinberg::Vst::IAudioProcessor*> (OrvikVelmoProcessor::createInstance (nullptr)))))
	{
		host.setDataExchangeReceiver (collector->unknownCast ());
		processor->initialize (static_cast<Steinberg::Vst::IHostApplication*> (&host));
		processor->connect (collector);
	}

	~DrivenProcessor ()
	{
		if (active)
			processor->setActive (false);
		processor->disconnect (collector);
		processor->terminate ();
		processor = nullptr;
	}

	// setBusArrangements, then setupProcessing. Returns setupProcessing's answer.
	Steinberg::tresult setup (const ProcessorSetup& s = {},
	                          Steinberg::int32 sampleSize = Steinberg::Vst::kSample32)
	{
		Steinberg::Vst::SpeakerArrangement in = s.input;
		Steinberg::Vst::SpeakerArrangement out = s.output;
		processor->setBusArrangements (&in, 1, &out, 1);
		Steinberg::Vst::ProcessSetup processSetup {Steinberg::Vst::kRealtime, sampleSize,
		                                           s.maxSamplesPerBlock, s.sampleRate};
		return processor->setupProcessing (processSetup);
	}

	void activate ()
	{
		processor->setActive (true);
		active = true;
	}

	void deactivate ()
	{
		processor->setActive (false);
		active = false;
	}

	// setup and activate, then a block of maxSamples for the buses as they now are.
	std::unique_ptr<HostBlock> start (const ProcessorSetup& s = {}, Steinberg::int32 blockSamples = 0)
	{
		setup (s);
		activate ();
		return block (blockSamples > 0 ? blockSamples : s.maxSamplesPerBlock);
	}

	std::unique_ptr<HostBlock> block (Steinberg::int32 maxSamples)
	{
		return std::make_unique<HostBlock> (component (), maxSamples);
	}

	Steinberg::Vst::IComponent& component () { return *processor; }
	Steinberg::Vst::IAudioProcessor& audio () { return *processor; }

	TestHost host;
	Steinberg::IPtr<Steinberg::CPluginFactory> factory;
	ScopedFactoryContext factoryContext;
	Steinberg::IPtr<ScopeCollector> collector;
	Steinberg::IPtr<OrvikVelmoProcessor> processor;
	bool active = false;
};

// What a host shows for each meter: the value last written, -1 before any.
struct ShownMeters
{
	float peak = -1.0f;
	float lamp = -1.0f;

	void take (HostBlock& block)
	{
		if (auto v = block.lastOutput (kOutputPeakId))
			peak = static_cast<float> (*v);
		if (auto v = block.lastOutput (kLampLevelId))
			lamp = static_cast<float> (*v);
	}
};

} // namespace Dovren::Test
