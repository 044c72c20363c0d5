// The views draw through VSTGUI, which a plug-in brings up in the SDK's module entry. Whether
// the test program links that entry's initialiser depends on which objects the linker pulls in,
// so the tests bring VSTGUI up themselves, once; offscreen drawing needs no X server.
#include "vstgui/lib/vstguiinit.h"

#include <gtest/gtest.h>

namespace {

struct EditorEnvironment : ::testing::Environment
{
	// No module handle: the tests load no resources from a bundle.
	void SetUp () override { VSTGUI::init (nullptr); }
	void TearDown () override { VSTGUI::exit (); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment (new EditorEnvironment);

} // namespace
