// The processor's state stream, five little-endian int32 values: version, position count and the
// three knob positions. The processor writes and reads it; the controller reads the same stream
// to mirror the knobs, so both read it with readStatePositions and end with the same knobs.
#pragma once

#include "processor/orvikids.h"

#include "base/source/fstreamer.h"

#include <algorithm>

namespace Dovren {

constexpr Steinberg::int32 kStateVersion = 1;
constexpr Steinberg::int32 kStatePositionCount = kKnobSteps + 1; // positions 0..40

// Reads the version and the position count. False when not even the version can be read; a
// missing or meaningless count (below 2) means our own 41 positions. Any version is accepted: the
// layout has not changed since the first.
inline bool readStateHeader (Steinberg::IBStreamer& streamer, Steinberg::int32& count)
{
	Steinberg::int32 version = 0;
	if (!streamer.readInt32 (version))
		return false;
	if (!streamer.readInt32 (count) || count <= 1)
		count = kStatePositionCount;
	return true;
}

// A stored position counted in `count` positions, as one of ours: clamped into the stored range,
// then scaled to the nearest of our positions with halves upward. The intermediate is 64-bit so
// that any int32 count is exact.
inline Steinberg::int32 restoredPosition (Steinberg::int32 position, Steinberg::int32 count)
{
	position = std::clamp (position, Steinberg::int32 {0}, count - 1);
	if (count == kStatePositionCount)
		return position;
	const Steinberg::int64 last = count - 1;
	const Steinberg::int64 scaled = (static_cast<Steinberg::int64> (position) * kKnobSteps + last / 2) / last;
	return static_cast<Steinberg::int32> (std::min<Steinberg::int64> (scaled, kKnobSteps));
}

// The three knob positions that a stream restores, as both components apply them. False when not
// even the version can be read: then nothing applies. A stream that ends early (an older or
// damaged project) restores 0 for each position that it lacks, on both sides alike, so that the
// controller never shows a setting that the processor is not playing.
inline bool readStatePositions (Steinberg::IBStreamer& streamer, Steinberg::int32 (&positions)[3])
{
	Steinberg::int32 count = 0;
	if (!readStateHeader (streamer, count))
		return false;
	for (auto& position : positions)
	{
		Steinberg::int32 stored = 0;
		position = streamer.readInt32 (stored) ? restoredPosition (stored, count) : 0;
	}
	return true;
}

} // namespace Dovren
