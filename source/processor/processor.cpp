// The processor component: buses, setup, activation, connection and the process call with its
// meters. The state stream is in processorstate.cpp, the scope sender in scopesender.cpp.
#include "processor/processor.h"

#include "processor/orvikids.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVIK_SSE2 1
#endif

namespace Dovren {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool isMonoOrStereo (SpeakerArrangement arrangement)
{
	return arrangement == SpeakerArr::kMono || arrangement == SpeakerArr::kStereo;
}

// "Output Peak": the held peak in dBFS, -72 dB at 0 and +12 dB at 1, so 0 dBFS is 6/7.
float outputPeakValue (float held)
{
	if (held == 0.0f)
		return 0.0f;
	double v = (20.0 * std::log10 (static_cast<double> (held)) + 72.0) / 84.0;
	if (v < 0.0)
		v = 0.0;
	if (v > 1.0)
		v = 1.0;
	return static_cast<float> (v);
}

// "Lamp Level": the mean square in dB, -40 dB at 0 and -8 dB at 1, in steps of 1/500 so that a
// steady signal settles on one value and stops being sent.
float lampLevelValue (double meanSquare)
{
	if (!(meanSquare > 0.0))
		return 0.0f;
	const double w = (10.0 * std::log10 (meanSquare) + 40.0) * 0.03125;
	if (w < 0.0)
		return 0.0f;
	if (w > 1.0)
		return 1.0f;
	return std::round (static_cast<float> (w) * 500.0f) / 500.0f;
}

// a > b ? ifGreater : otherwise, without a branch: the meters compare against the signal, so a
// branch here would be mispredicted on a good share of the samples.
inline double selectGreater (double a, double b, double ifGreater, double otherwise)
{
#if ORVIK_SSE2
	const __m128d mask = _mm_cmpgt_sd (_mm_set_sd (a), _mm_set_sd (b));
	return _mm_cvtsd_f64 (_mm_or_pd (_mm_and_pd (mask, _mm_set_sd (ifGreater)),
	                                 _mm_andnot_pd (mask, _mm_set_sd (otherwise))));
#else
	return a > b ? ifGreater : otherwise;
#endif
}

inline float selectGreater (float a, float b, float ifGreater, float otherwise)
{
#if ORVIK_SSE2
	const __m128 mask = _mm_cmpgt_ss (_mm_set_ss (a), _mm_set_ss (b));
	return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (mask, _mm_set_ss (ifGreater)),
	                                 _mm_andnot_ps (mask, _mm_set_ss (otherwise))));
#else
	return a > b ? ifGreater : otherwise;
#endif
}

// What one output sample counts for in both meters: its magnitude, at most +12 dBFS (the top of
// "Output Peak"), and a NaN counts as that much too. A broken output then reads as an over and
// the meters fall back from the top of their scales as after any loud sound, instead of
// latching at NaN or infinity, or staying pinned for most of a minute after a float's largest
// value.
constexpr float kMeterCeiling = 4.0f;

inline float meterMagnitude (float sample)
{
	const float magnitude = std::fabs (sample);
	return magnitude < kMeterCeiling ? magnitude : kMeterCeiling;
}

void writeMeter (IParameterChanges& changes, ParamID id, float value)
{
	int32 index = 0;
	if (auto* queue = changes.addParameterData (id, index))
		queue->addPoint (0, value, index);
}

} // namespace

//------------------------------------------------------------------------
OrvikVelmoProcessor::OrvikVelmoProcessor ()
// Sized here already, so that even a host that processes before setupProcessing has scratch of
// the default size and process never allocates.
: inputScratch (kDefaultScratchSize, 0.0f)
, outputScratch (kDefaultScratchSize, 0.0f)
, scopeExchange (static_cast<IAudioProcessor*> (this), &OrvikVelmoProcessor::configureScopeQueue)
{
	setControllerClass (kControllerUID);
}

//------------------------------------------------------------------------
OrvikVelmoProcessor::~OrvikVelmoProcessor () = default;

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::initialize (FUnknown* context)
{
	const tresult result = AudioEffect::initialize (context);
	if (result != kResultOk)
		return result;
	addAudioInput (STR16 ("Stereo In"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
	addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
	return kResultOk;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::terminate ()
{
	return AudioEffect::terminate ();
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::connect (IConnectionPoint* other)
{
	const tresult result = AudioEffect::connect (other);
	// The handler needs the peer for its message fallback and the host context for the host's
	// data-exchange API, whatever the base thought of the connection.
	scopeExchange.onConnect (other, hostContext);
	return result;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::disconnect (IConnectionPoint* other)
{
	scopeExchange.onDisconnect (other);
	return AudioEffect::disconnect (other);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::setActive (TBool state)
{
	if (state)
	{
		engine.reset ();
		outputMeanSquare = 0.0;
		lastLampLevel = -1.0f;
		peakHold = 0.0f;
		lastOutputPeak = -1.0f;
		std::fill (scopeRing.begin (), scopeRing.end (), 0.0f);
		scopeCounter = 0;
		scopeExchange.onActivate (processSetup, false);
	}
	else
	{
		scopeExchange.onDeactivate ();
	}
	return AudioEffect::setActive (state);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                            SpeakerArrangement* outputs,
                                                            int32 numOuts)
{
	if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
		return kResultFalse;
	if (!isMonoOrStereo (inputs[0]) || !isMonoOrStereo (outputs[0]))
		return kResultFalse;
	return AudioEffect::setBusArrangements (inputs, numIns, outputs, numOuts);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::canProcessSampleSize (int32 symbolicSampleSize)
{
	return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::setupProcessing (ProcessSetup& setup)
{
	const double fs = setup.sampleRate;
	engine.setup (fs);

	scopeRing.assign (kScopeRingSize, 0.0f);
	scopeWrite = 0;
	// About 60 sends a second. Written so that a NaN or an absurd rate cannot overflow the cast.
	const double interval = std::trunc (fs / 60.0);
	if (!(interval >= 1.0))
		scopeInterval = 1;
	else if (interval > static_cast<double> (std::numeric_limits<int32>::max ()))
		scopeInterval = std::numeric_limits<int32>::max ();
	else
		scopeInterval = static_cast<int32> (interval);

	// One-pole time constants of 10 ms rising and 300 ms falling.
	meterAttack = 1.0 - std::exp (-1.0 / (0.01 * fs));
	meterRelease = 1.0 - std::exp (-1.0 / (0.3 * fs));

	const int32 n = setup.maxSamplesPerBlock > 0 ? setup.maxSamplesPerBlock : kDefaultScratchSize;
	inputScratch.assign (static_cast<size_t> (n), 0.0f);
	outputScratch.assign (static_cast<size_t> (n), 0.0f);

	return AudioEffect::setupProcessing (setup);
}

//------------------------------------------------------------------------
void OrvikVelmoProcessor::applyParameter (ParamID id, ParamValue value)
{
	if (id > kTightBassId)
		return;
	knobSteps[id].store (knobStep (value), std::memory_order_relaxed);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoProcessor::process (ProcessData& data)
{
	if (auto* changes = data.inputParameterChanges)
	{
		const int32 count = changes->getParameterCount ();
		for (int32 i = 0; i < count; ++i)
		{
			auto* queue = changes->getParameterData (i);
			if (!queue)
				continue;
			const int32 points = queue->getPointCount ();
			if (points <= 0)
				continue;
			// The block runs at one setting: the engine glides to it by its own smoothing.
			int32 offset = 0;
			ParamValue value = 0.0;
			if (queue->getPoint (points - 1, offset, value) != kResultOk)
				continue;
			applyParameter (queue->getParameterId (), value);
		}
	}
	// Every block, with or without parameter changes: this is where steps restored by setState on
	// the main thread reach the engine.
	const int32 steps[3] = {knobSteps[0].load (std::memory_order_relaxed),
	                        knobSteps[1].load (std::memory_order_relaxed),
	                        knobSteps[2].load (std::memory_order_relaxed)};
	engine.setKnobs (steps);

	const int32 n = data.numSamples;
	if (data.numInputs == 0 || data.numOutputs == 0 || n <= 0 || !data.inputs || !data.outputs)
		return kResultOk;
	AudioBusBuffers& input = data.inputs[0];
	AudioBusBuffers& output = data.outputs[0];
	if (input.numChannels <= 0 || output.numChannels <= 0 || !input.channelBuffers32 ||
	    !output.channelBuffers32)
		return kResultOk;

	// Channels beyond the second are neither read nor written.
	const bool monoIn = input.numChannels < 2;
	const bool monoOut = output.numChannels < 2;
	const float* inL = input.channelBuffers32[0];
	const float* inR = monoIn ? nullptr : input.channelBuffers32[1];
	float* outL = output.channelBuffers32[0];
	float* outR = monoOut ? nullptr : output.channelBuffers32[1];
	if (!inL || !outL || (!monoIn && !inR) || (!monoOut && !outR))
		return kResultOk;

	// A host that hands more samples than it announced gets them in pieces of the announced size,
	// exactly as if it had kept to it: nothing is regrown on this thread.
	const auto piece = static_cast<int32> (inputScratch.size ());
	for (int32 offset = 0; offset < n; offset += piece)
	{
		processPiece (inL + offset, monoIn ? nullptr : inR + offset, outL + offset,
		              monoOut ? nullptr : outR + offset, std::min (piece, n - offset));
	}

	if (auto* changes = data.outputParameterChanges)
	{
		const float peak = outputPeakValue (peakHold);
		if (peak != lastOutputPeak)
		{
			writeMeter (*changes, kOutputPeakId, peak);
			lastOutputPeak = peak;
		}
		const float lamp = lampLevelValue (outputMeanSquare);
		if (lamp != lastLampLevel)
		{
			writeMeter (*changes, kLampLevelId, lamp);
			lastLampLevel = lamp;
		}
	}
	output.silenceFlags = 0;
	return kResultOk;
}

//------------------------------------------------------------------------
void OrvikVelmoProcessor::processPiece (const float* inL, const float* inR, float* outL, float* outR,
                                        int32 n)
{
	if (!inR)
	{
		std::copy (inL, inL + n, inputScratch.begin ());
		inR = inputScratch.data ();
	}
	const bool monoOut = !outR;
	if (monoOut)
		outR = outputScratch.data ();

	engine.process (inL, inR, outL, outR, n);
	pushScope (outL, outR, n);

	// The mean-square follower (in double) and the peak hold (in float) in one pass: each is a chain
	// from sample to sample, and side by side the two chains run in parallel.
	double meanSquare = outputMeanSquare;
	float held = peakHold;
	for (int32 i = 0; i < n; ++i)
	{
		const float left = meterMagnitude (outL[i]);
		const float right = meterMagnitude (outR[i]);
		const double l = left;
		const double r = right;
		const double x = 0.5 * (l * l + r * r);
		const double c = selectGreater (x, meanSquare, meterAttack, meterRelease);
		meanSquare = meanSquare + c * (x - meanSquare);

		const float p = std::max (left, right);
		held = selectGreater (p, held, p, held * 0.9995f);
	}
	if (meanSquare < 1e-12)
		meanSquare = 0.0;
	outputMeanSquare = meanSquare;
	if (held < 1e-9f)
		held = 0.0f;
	peakHold = held;

	// The scope and the meters above saw both channels; a mono output gets their average, which
	// equals the scope's mono mix sample for sample.
	if (monoOut)
	{
		for (int32 i = 0; i < n; ++i)
			outL[i] = (outputScratch[i] + outL[i]) * 0.5f;
	}
}

} // namespace Dovren
