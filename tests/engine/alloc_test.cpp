// The audio-thread operations allocate nothing: this binary counts every call into the global
// allocation functions while they run.
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counting wraps glibc's allocator; the sanitizers bring their own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORVIK_COUNT_ALLOCATIONS 1
#else
// With 0 here the replacements below drop out and the test skips itself.
#define ORVIK_COUNT_ALLOCATIONS 0
#endif

namespace {
// Atomic because the replaced functions serve every thread of the process; relaxed order is
// enough, as only the total matters.
std::atomic<long> allocations {0};
}

#if ORVIK_COUNT_ALLOCATIONS
// glibc's own entry points: calling malloc from inside its replacement would recurse without end.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

extern "C" void* malloc(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t n, std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

// Goes straight to __libc_malloc, so one new counts once and not a second time through malloc. A
// size of 0 becomes 1, since new must return a non-null pointer.
void* operator new(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = __libc_malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// Adds nothing itself; the operator new it forwards to does the counting.
void* operator new[](std::size_t n)
{
    return operator new(n);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace Dovren::test {
namespace {

TEST(Allocation, EngineOperationsAllocateNothing)
{
#if !ORVIK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs glibc without sanitizers";
#else
    // The counter must see an allocation, or a zero below would prove nothing.
    const long probeBefore = allocations.load();
    // The volatile pointers keep the compiler from removing the paired allocation and release. One
    // new and one malloc make the expected 2.
    int* volatile object = new int(3);
    delete object;
    void* volatile m = std::malloc(16);
    std::free(m);
    ASSERT_EQ(allocations.load() - probeBefore, 2);

    // Buffers and engine are created before the counter is read, so their own allocations stay
    // outside the measured span.
    const Stereo in(noise(4096, 121), noise(4096, 122));
    Stereo out(4096);
    auto* e = new SignalEngine;
    const std::int32_t knobs[][3] = {{0, 0, 0}, {40, 40, 40}, {13, 0, 40}, {0, 22, 5}};
    const long before = allocations.load();
    e->setup(44100);
    for (const auto& k : knobs) {
        e->setKnobs(k);
        // 33 leaves one sample over 32, and 4096 is the full buffer length, so no larger size may
        // be added without longer buffers.
        for (std::int32_t n : {1, 32, 33, 512, 4096})
            e->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), n);
    }
    e->reset();
    e->smoothGains(32);
    e->updateBand(0, 32);
    (void)e->exciteSample(0.5, 1);
    // EXPECT rather than ASSERT, so that a failure still goes on to the delete.
    EXPECT_EQ(allocations.load() - before, 0);
    delete e;
#endif
}

} // namespace
} // namespace Dovren::test
