// The scope sender: a ring of the processor's mono output mix, and about 60 times a second the newest
// kScopeSamples of it in one ScopeBlock on the data-exchange queue.
#include "processor/processor.h"

#include "processor/scopeblock.h"

#include <algorithm>
#include <limits>

namespace Dovren {

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
bool OrvikVelmoProcessor::configureScopeQueue (DataExchangeHandler::Config& config,
                                               const ProcessSetup& /*setup*/)
{
	config.blockSize = sizeof (ScopeBlock);
	// Six blocks cover a tenth of a second of sends while the user-interface thread is busy.
	config.numBlocks = 6;
	config.alignment = 32;
	config.userContextID = kScopeContextId;
	return true;
}

//------------------------------------------------------------------------
void OrvikVelmoProcessor::pushScope (const float* outL, const float* outR, std::int32_t n)
{
	if (scopeRing.empty ())
		return;

	constexpr std::uint64_t mask = kScopeRingSize - 1;
	float* ring = scopeRing.data ();
	// In runs up to the ring's end, so that each run is one plain loop over contiguous samples.
	for (std::int32_t done = 0; done < n;)
	{
		const auto run = static_cast<std::int32_t> (
		    std::min<std::uint64_t> (static_cast<std::uint64_t> (n - done), kScopeRingSize - scopeWrite));
		float* to = ring + scopeWrite;
		const float* left = outL + done;
		const float* right = outR + done;
		for (std::int32_t i = 0; i < run; ++i)
			to[i] = (left[i] + right[i]) * 0.5f;
		scopeWrite = (scopeWrite + static_cast<std::uint64_t> (run)) & mask;
		done += run;
	}

	// Saturating, so that no interval and no block length can overflow the counter.
	const std::int64_t pushed = static_cast<std::int64_t> (scopeCounter) + n;
	scopeCounter = static_cast<std::int32_t> (
	    std::min<std::int64_t> (pushed, std::numeric_limits<std::int32_t>::max ()));
	if (scopeCounter < scopeInterval)
		return;

	// The counter restarts before asking for a block: samples pushed before an attempt that gets
	// no block are not counted as new in the next one.
	const std::int32_t count = scopeCounter;
	scopeCounter = 0;

	const DataExchangeBlock block = scopeExchange.getCurrentOrNewBlock ();
	if (block.blockID == InvalidDataExchangeBlockID || !block.data)
		return;

	auto* scope = static_cast<ScopeBlock*> (block.data);
	// The window is the newest kScopeSamples, oldest first; it wraps when it starts near the end.
	const std::uint64_t start = (scopeWrite + kScopeRingSize - kScopeSamples) & mask;
	const std::uint64_t firstPart = std::min<std::uint64_t> (kScopeSamples, kScopeRingSize - start);
	std::copy (ring + start, ring + start + firstPart, scope->samples);
	std::copy (ring, ring + (kScopeSamples - firstPart), scope->samples + firstPart);
	scope->sampleCount = kScopeSamples;
	scope->sampleRate = static_cast<float> (processSetup.sampleRate);
	scope->newSampleCount = std::min<std::uint32_t> (static_cast<std::uint32_t> (count), kScopeSamples);

	scopeExchange.sendCurrentBlock ();
}

} // namespace Dovren
