// The controller's editor needs VSTGUI up, which in a plug-in happens in the SDK's module entry.
// These tests link the controller statically, so they enter the module themselves, once, with the
// test program's own handle.
#include <gtest/gtest.h>

#include <dlfcn.h>

extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();

namespace {

struct ModuleEnvironment : ::testing::Environment
{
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
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment);

} // namespace
