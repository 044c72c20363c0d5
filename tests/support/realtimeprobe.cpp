/*
 * Replaces the allocation functions, operator new and two mutex lock functions for the executable,
 * counts the calls, and forwards them to glibc. Counting rests on three thread-local variables: a
 * RealtimeProbe zeroes the two counters and sets the flag, and the replacements add to the
 * counters only while the flag is set. As the probe object itself holds no state, it must be
 * created, read and destroyed on the thread being measured, and a second probe on that thread
 * would reset the first one's counts.
 */
#include "support/realtimeprobe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace {

// Initial-exec TLS of the executable: reading it never allocates.
thread_local bool counting = false;
thread_local std::uint64_t allocations = 0;
thread_local std::uint64_t locks = 0;

inline void countAllocation ()
{
	if (counting)
		++allocations;
}

inline void countLock ()
{
	if (counting)
		++locks;
}

using MutexFunction = int (*) (pthread_mutex_t*);

MutexFunction realFunction (const char* name)
{
	// RTLD_NEXT skips this executable's own definition; a lookup of the plain name could return
	// the wrapper, which would then call itself without end.
	return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
}

MutexFunction realLock = nullptr;
MutexFunction realTryLock = nullptr;

// Resolved before main, while only one thread runs.
struct ResolveMutexFunctions
{
	ResolveMutexFunctions ()
	{
		realLock = realFunction ("pthread_mutex_lock");
		realTryLock = realFunction ("pthread_mutex_trylock");
	}
} resolveMutexFunctions;

void* alignedAllocation (std::size_t alignment, std::size_t size)
{
	countAllocation ();
	return __libc_memalign (alignment, size);
}

void* newAllocation (std::size_t size)
{
	countAllocation ();
	// malloc (0) may return null, which here would look like a failure, so size 0 asks for one
	// byte. Going straight to __libc_malloc keeps one new from being counted twice.
	if (void* p = __libc_malloc (size ? size : 1))
		return p;
	throw std::bad_alloc ();
}

void* newAlignedAllocation (std::size_t size, std::align_val_t alignment)
{
	countAllocation ();
	if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size ? size : 1))
		return p;
	throw std::bad_alloc ();
}

} // namespace

extern "C" {

void* malloc (std::size_t size)
{
	countAllocation ();
	return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
	countAllocation ();
	return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
	countAllocation ();
	return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
	return alignedAllocation (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
	return alignedAllocation (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
	void* p = alignedAllocation (alignment, size);
	if (!p)
		return ENOMEM;
	*out = p;
	return 0;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
	countLock ();
	// Other static initializers may lock before resolveMutexFunctions has been constructed; the
	// pointer is still null then and is looked up here.
	if (!realLock)
		realLock = realFunction ("pthread_mutex_lock");
	return realLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
	// Counted before the attempt, so a trylock that finds the mutex busy counts too.
	countLock ();
	if (!realTryLock)
		realTryLock = realFunction ("pthread_mutex_trylock");
	return realTryLock (mutex);
}

} // extern "C"

void* operator new (std::size_t size) { return newAllocation (size); }
void* operator new[] (std::size_t size) { return newAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
	countAllocation ();
	return __libc_malloc (size ? size : 1);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
	countAllocation ();
	return __libc_malloc (size ? size : 1);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return newAlignedAllocation (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return newAlignedAllocation (size, alignment); }

namespace Dovren::Test {

RealtimeProbe::RealtimeProbe ()
{
	allocations = 0;
	locks = 0;
	counting = true;
}

RealtimeProbe::~RealtimeProbe ()
{
	counting = false;
}

void RealtimeProbe::pause ()
{
	// The totals stay, so resume goes on from them: 2 allocations before a pause and 1 after it
	// give 3.
	counting = false;
}

void RealtimeProbe::resume ()
{
	counting = true;
}

RealtimeCounts RealtimeProbe::counts () const
{
	return {allocations, locks};
}

} // namespace Dovren::Test
