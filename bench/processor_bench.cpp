// Cost of the whole processor per stereo frame at 48 kHz, all three controls at step 40, host blocks
// of 512: the process call as a host makes it (parameter changes in, meters out, scope ring and
// sends over the host's data-exchange API), against the signal engine alone at the same setting,
// measured alternately block by block in the same run. The counter "processor/engine" is the
// ratio of the two.
#include "benchinput.h"
#include "processor/orvikids.h"
#include "processor/processor.h"
#include "support/scopecollector.h"
#include "support/testhost.h"

#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"
#include "support/streams.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

using Dovren::Bench::Input;
using Dovren::Bench::kInputLength;
using Dovren::Bench::kRate;

// The processor as a host holds it: initialised, connected to a receiver, set up, state restored to
// 40/40/40 and active, with process data whose channels point into the host's own buffers.
struct HostedProcessor
{
	Dovren::Test::TestHost host {{true, false}};
	IPtr<Dovren::Test::ScopeCollector> receiver = owned (new Dovren::Test::ScopeCollector);
	IPtr<Dovren::OrvikVelmoProcessor> processor = owned (new Dovren::OrvikVelmoProcessor);
	HostProcessData data;
	ParameterChanges inputChanges {4};
	ParameterChanges outputChanges {4};
	std::vector<float> outL, outR;

	explicit HostedProcessor (std::int32_t block) : outL (block), outR (block)
	{
		receiver->keepBlocks = false;
		host.setDataExchangeReceiver (receiver->unknownCast ());
		processor->initialize (static_cast<IHostApplication*> (&host));
		processor->connect (receiver);
		ProcessSetup setup {kRealtime, kSample32, block, kRate};
		processor->setupProcessing (setup);
		processor->setState (Dovren::Test::int32Stream ({1, 41, 40, 40, 40}));
		processor->setActive (true);
		data.prepare (*processor, 0, kSample32);
		data.inputParameterChanges = &inputChanges;
		data.outputParameterChanges = &outputChanges;
		data.setChannelBuffer (kOutput, 0, 0, outL.data ());
		data.setChannelBuffer (kOutput, 0, 1, outR.data ());
	}

	~HostedProcessor ()
	{
		processor->setActive (false);
		processor->disconnect (receiver);
		processor->terminate ();
	}

	// The host's work before a block: automation points for the three knobs (at their steps, so
	// the engine stays settled), fresh output queues, the input channels.
	void prepareBlock (const Input& in, std::int32_t pos, std::int32_t block)
	{
		inputChanges.clearQueue ();
		outputChanges.clearQueue ();
		for (ParamID id : {ParamID (Dovren::kSilkyHighsId), ParamID (Dovren::kFocusedMidsId),
		                   ParamID (Dovren::kTightBassId)})
		{
			int32 index = 0;
			if (auto* queue = inputChanges.addParameterData (id, index))
				queue->addPoint (0, 1.0, index);
		}
		data.setChannelBuffer (kInput, 0, 0, const_cast<float*> (in.left.data () + pos));
		data.setChannelBuffer (kInput, 0, 1, const_cast<float*> (in.right.data () + pos));
		data.numSamples = block;
	}
};

void BM_ProcessorVsEngine (benchmark::State& state)
{
	const auto block = static_cast<std::int32_t> (state.range (0));
	const Input& in = Dovren::Bench::input ();
	HostedProcessor hosted (block);
	IAudioProcessor& audio = *hosted.processor;

	Dovren::SignalEngine engine;
	engine.setup (kRate);
	const std::int32_t steps[3] = {40, 40, 40};
	engine.setKnobs (steps);
	std::vector<float> outL (block), outR (block);

	// Settle both for a second: gains on their targets, meters and scope in their rhythm.
	for (std::int32_t pos = 0; pos + block <= kInputLength; pos += block)
	{
		hosted.prepareBlock (in, pos, block);
		audio.process (hosted.data);
		hosted.host.sendMainThreadBlocks ();
		engine.process (in.left.data () + pos, in.right.data () + pos, outL.data (), outR.data (), block);
	}

	std::int32_t pos = 0;
	std::int64_t frames = 0;
	Clock::duration processorTime {};
	Clock::duration engineTime {};
	for (auto _ : state)
	{
		if (pos + block > kInputLength)
			pos = 0;
		hosted.prepareBlock (in, pos, block);
		// Alternating which of the two runs first, so that neither always meets the caches as the
		// host's work between blocks left them.
		Clock::duration processorBlock {};
		const auto runProcessor = [&] {
			const auto t0 = Clock::now ();
			audio.process (hosted.data);
			processorBlock = Clock::now () - t0;
		};
		Clock::duration engineBlock {};
		const auto runEngine = [&] {
			const auto t0 = Clock::now ();
			engine.process (in.left.data () + pos, in.right.data () + pos, outL.data (), outR.data (), block);
			engineBlock = Clock::now () - t0;
			benchmark::DoNotOptimize (outL.data ());
			benchmark::DoNotOptimize (outR.data ());
			benchmark::ClobberMemory ();
		};
		if (frames / block % 2 == 0)
		{
			runProcessor ();
			runEngine ();
		}
		else
		{
			runEngine ();
			runProcessor ();
		}
		hosted.host.sendMainThreadBlocks ();

		processorTime += processorBlock;
		engineTime += engineBlock;
		state.SetIterationTime (std::chrono::duration<double> (processorBlock).count ());
		pos += block;
		frames += block;
	}
	const auto perFrame = [&] (Clock::duration d) {
		return std::chrono::duration<double, std::nano> (d).count () / static_cast<double> (frames);
	};
	state.counters["processor ns/frame"] = perFrame (processorTime);
	state.counters["engine ns/frame"] = perFrame (engineTime);
	state.counters["processor/engine"] = perFrame (processorTime) / perFrame (engineTime);
	state.counters["scope blocks"] = static_cast<double> (hosted.receiver->received);
}

} // namespace

BENCHMARK (BM_ProcessorVsEngine)->Name ("ProcessorVsEngine")->Arg (512)->UseManualTime ()->MinTime (2.0);
BENCHMARK_MAIN ();
