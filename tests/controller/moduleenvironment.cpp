// The controller's editor needs VSTGUI up, which in a plug-in happens in the SDK's module entry.
// These tests link the controller statically, so they enter the module themselves, once, with the
// test program's own handle.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

// The SDK's Windows entry: the handle is set by DllMain, which a program's loader never calls.
extern HINSTANCE ghInst;
extern void* moduleHandle;
extern "C" bool InitDll ();
extern "C" bool ExitDll ();
#else
#include <dlfcn.h>

extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();
#endif

namespace {

struct ModuleEnvironment : ::testing::Environment
{
#if defined(_WIN32)
	void SetUp () override
	{
		moduleHandle = ghInst = GetModuleHandleW (nullptr);
		ASSERT_TRUE (InitDll ());
	}
	void TearDown () override { ExitDll (); }
#else
	void* self {nullptr};

	void SetUp () override
	{
		self = dlopen (nullptr, RTLD_NOW);
		ASSERT_TRUE (ModuleEntry (self));
	}
	void TearDown () override
	{
		ModuleExit ();
		if (self)
			dlclose (self);
	}
#endif
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment);

} // namespace
