// The data-exchange block in which the processor sends its newest mono output to the controller.
#pragma once

#include <cstdint>

namespace Dovren {

constexpr std::uint32_t kScopeSamples = 2048;
constexpr std::uint32_t kScopeContextId = 1;

struct ScopeBlock
{
	std::uint32_t sampleCount;    // always kScopeSamples
	std::uint32_t newSampleCount; // samples pushed since the previous send attempt, at most kScopeSamples
	float sampleRate;             // the sender's sample rate
	float samples[kScopeSamples]; // oldest first; the last one is the newest
};

static_assert (sizeof (ScopeBlock) == 8204, "the block layout is shared with stored hosts' queues");

} // namespace Dovren
