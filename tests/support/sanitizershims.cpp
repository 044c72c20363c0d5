// Compiled into every test executable of a sanitizer build (see CMakeLists.txt): two SDK defects
// that the sanitizers report although they are not ours and nothing in our code can avoid them.
#include <cstdlib>

// The SDK's data-exchange code allocates its blocks with std::aligned_alloc (alignment 32, and our
// blocks are 8204 bytes). glibc takes any size there, as C17 allows, but the sanitizers'
// interceptors enforce C11's rule that the size be a multiple of the alignment and abort. This
// definition in the executable takes precedence over the interceptor, also for a loaded plug-in
// module, and allocates through posix_memalign, which the sanitizers track as usual.
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
	void* memory = nullptr;
	if (posix_memalign (&memory, alignment, size) != 0)
		return nullptr;
	return memory;
}

// The data-exchange handler's message fallback keeps the Timer that Timer::create returns in an
// IPtr without adopting it, so the timer is never freed: one small object per activation.
extern "C" const char* __lsan_default_suppressions ()
{
	return "leak:createLinuxTimer\n";
}
