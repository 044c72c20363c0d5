// The VST3 audio processor: one stereo bus each way (mono or stereo accepted), 32-bit samples, the
// signal engine inside, two meters sent back to the host and the mono output mix streamed to the
// edit controller through the data-exchange queue.
#pragma once

#include "engine/signalengine.h"

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Dovren {

class OrvikVelmoProcessor : public Steinberg::Vst::AudioEffect
{
public:
	OrvikVelmoProcessor ();
	~OrvikVelmoProcessor () override;

	static Steinberg::FUnknown* createInstance (void* /*context*/)
	{
		return (Steinberg::Vst::IAudioProcessor*)new OrvikVelmoProcessor;
	}

	Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
	Steinberg::tresult PLUGIN_API terminate () override;
	Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
	Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
	Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
	Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
	Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;
	Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
	                                                  Steinberg::int32 numIns,
	                                                  Steinberg::Vst::SpeakerArrangement* outputs,
	                                                  Steinberg::int32 numOuts) override;
	Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
	Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
	Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;

	// One normalised control value to its knob step: the nearest step, halves upward.
	void applyParameter (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
	// Appends the mono mix of one processed block to the scope ring and sends a block when due.
	void pushScope (const float* outL, const float* outR, std::int32_t n);
	// Engine, scope and meter followers over at most the scratch size of samples; a null right
	// channel is a mono bus, served by the scratch vectors.
	void processPiece (const float* inL, const float* inR, float* outL, float* outR, std::int32_t n);

	// Fills the scope queue's configuration: one ScopeBlock per block, six blocks in flight.
	static bool configureScopeQueue (Steinberg::Vst::DataExchangeHandler::Config& config,
	                                 const Steinberg::Vst::ProcessSetup& setup);

	static constexpr std::int32_t kScopeRingSize = 16384; // a power of two: the ring wraps by mask
	// Until setupProcessing, and when the host announces no maximum block size.
	static constexpr std::int32_t kDefaultScratchSize = 4096;

	// The members are public so that tests and benchmarks can look inside; only the processor's own
	// operations write them.
	std::vector<float> inputScratch;
	std::vector<float> outputScratch;
	Steinberg::Vst::DataExchangeHandler scopeExchange;
	std::vector<float> scopeRing;
	std::uint64_t scopeWrite = 0;
	std::int32_t scopeInterval = 800;
	std::int32_t scopeCounter = 0;
	SignalEngine engine;
	// The one hand-over between the host's main thread and its audio thread: setState stores the
	// restored steps here and the next process call gives them to the engine, so the engine is only
	// ever touched by one thread at a time and neither side waits for the other. Each step is
	// independent of the others, so relaxed order is enough.
	std::atomic<std::int32_t> knobSteps[3] = {0, 0, 0};
	double outputMeanSquare = 0.0;
	double meterAttack = 0.1;
	double meterRelease = 0.001;
	float lastLampLevel = -1.0f;
	float peakHold = 0.0f;
	float lastOutputPeak = -1.0f;
};

} // namespace Dovren
