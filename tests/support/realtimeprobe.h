// Counts what real-time code must not do: heap allocations and mutex locks.
//
// Linking the object library orvik_realtime_probe into a test executable replaces malloc, calloc,
// realloc, the aligned allocators and every global operator new with counting versions that
// forward to the C library, and wraps pthread_mutex_lock and pthread_mutex_trylock. Counting is
// per thread and only while a RealtimeProbe is alive on that thread, so a test arms one around the
// calls that run on its audio thread, and host work on the same thread outside them is not
// counted. Not for sanitizer builds, which replace the same functions themselves.
#pragma once

#include <cstdint>

namespace Dovren::Test {

struct RealtimeCounts
{
	std::uint64_t allocations = 0;
	std::uint64_t locks = 0;
};

class RealtimeProbe
{
public:
	RealtimeProbe ();  // starts counting on this thread from zero
	~RealtimeProbe (); // stops counting
	RealtimeProbe (const RealtimeProbe&) = delete;
	RealtimeProbe& operator= (const RealtimeProbe&) = delete;

	// Pauses counting while host work runs between two measured calls.
	void pause ();
	void resume ();

	RealtimeCounts counts () const;
};

} // namespace Dovren::Test
