/*
 * Prepares the process and each test for opening an editor, and collects what that editor should
 * contain. A global gtest environment enters the module before the first test and leaves it after
 * the last; each test gets its own X connection, served from the run loop's idle callback. The
 * bundle's UI description is scanned as text into a size and a count per view class, and
 * createdViewClasses builds the same kind of map from the live view tree, so that a test can
 * compare the two directly.
 */
#include "editorfixture.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/uidescription/uiviewfactory.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

// A host looks these up by name in a loaded module; here they are linked into the program and
// called directly.
extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();

namespace Dovren::Test {

namespace {

std::string bundlePath ()
{
	// A variable that is set but empty counts as unset.
	const char* env = std::getenv ("ORVIK_BUNDLE");
	return env && *env ? env : ORVIK_DEFAULT_BUNDLE;
}

// VSTGUI comes up with the module entry, as in a host; the resources are the built bundle's.
struct ModuleEnvironment : ::testing::Environment
{
	void* self = nullptr;
	void SetUp () override
	{
		// A null path gives a handle to the running program, which contains the module's code.
		self = dlopen (nullptr, RTLD_NOW);
		ASSERT_TRUE (ModuleEntry (self));
		useBundleResources (bundlePath ());
	}
	void TearDown () override
	{
		ModuleExit ();
		if (self)
			dlclose (self);
	}
};
// The variable exists for its initializer, which registers the environment before main runs. gtest
// takes ownership of the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment);

// The value of the attribute name="..." in one tag's text, or empty. Plain string search: the UI
// description is ours and regular, and <regex> draws warnings from GCC's own headers in
// sanitizer builds.
std::string attribute (const std::string& tag, const std::string& name)
{
	const std::string key = name + "=\"";
	for (auto at = tag.find (key); at != std::string::npos; at = tag.find (key, at + 1))
	{
		// The name must follow whitespace. In min-size="1, 1" size="8, 4" a search for size
		// rejects the first hit, which follows a hyphen, and returns "8, 4".
		if (at == 0 || !std::isspace (static_cast<unsigned char> (tag[at - 1])))
			continue;
		const auto begin = at + key.size ();
		const auto end = tag.find ('"', begin);
		return end == std::string::npos ? std::string () : tag.substr (begin, end - begin);
	}
	return {};
}

// Letters alone are accepted, so a tag without a class, which yields an empty string, is not
// counted.
bool isClassName (const std::string& name)
{
	return !name.empty () &&
	       std::all_of (name.begin (), name.end (), [] (char c) { return std::isalpha (static_cast<unsigned char> (c)); });
}

DescribedTemplate readTemplate ()
{
	DescribedTemplate t;
	t.bundle = bundlePath ();
	std::ifstream in (t.bundle + "/Contents/Resources/orvikvelmoeditor.uidesc");
	std::stringstream text;
	text << in.rdbuf ();
	const std::string xml = text.str ();
	const auto begin = xml.find ("<template name=\"view\"");
	const auto end = xml.find ("</template>", begin);
	// An unreadable file gives empty text and also ends here, with size 0 and no classes but the
	// bundle path set for the test's message.
	if (begin == std::string::npos || end == std::string::npos)
		return t;
	const std::string body = xml.substr (begin, end - begin);
	const std::string head = body.substr (0, body.find ('>'));
	int width = 0;
	int height = 0;
	// Spaces around the comma are optional. Unless both numbers parse, width and height stay 0.
	if (std::sscanf (attribute (head, "size").c_str (), "%d ,%d", &width, &height) == 2)
	{
		t.width = width;
		t.height = height;
	}
	if (const auto name = attribute (head, "class"); isClassName (name))
		++t.viewClasses[name];
	for (auto at = body.find ("<view", 1); at != std::string::npos; at = body.find ("<view", at + 1))
	{
		// Whitespace must follow the five characters, or a longer tag name such as "<views" would
		// count as a view.
		if (at + 5 >= body.size () || !std::isspace (static_cast<unsigned char> (body[at + 5])))
			continue;
		const std::string tag = body.substr (at, body.find ('>', at) - at);
		if (const auto name = attribute (tag, "class"); isClassName (name))
			++t.viewClasses[name];
	}
	return t;
}

} // namespace

const DescribedTemplate& describedTemplate ()
{
	// Read on the first call and kept for the whole run.
	static const DescribedTemplate t = readTemplate ();
	return t;
}

void forEachView (VSTGUI::CView* root, const std::function<void (VSTGUI::CView*)>& visit)
{
	if (!root)
		return;
	// The visitor must not change the child list that holds this view, because the caller is still
	// iterating over it.
	visit (root);
	if (auto* container = root->asViewContainer ())
		container->forEachChild ([&] (VSTGUI::CView* child) { forEachView (child, visit); });
}

std::map<std::string, int> createdViewClasses (VSTGUI::CView* root)
{
	std::map<std::string, int> classes;
	forEachView (root, [&] (VSTGUI::CView* v) {
		// Views that the factory has no name for are left out of the count.
		if (auto name = VSTGUI::UIViewFactory::getViewName (v))
			++classes[name];
	});
	return classes;
}

void EditorWindowTest::SetUp ()
{
	ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under tests/window/with-xvfb.sh";
	display = std::make_unique<HostDisplay> ();
	ASSERT_TRUE (display->ok ()) << "no X server at " << std::getenv ("DISPLAY");
	// The list is read on each pass, so a test may fill it later, but must take an instance out
	// before destroying it.
	runLoop.idle = [this] {
		display->drainEvents ();
		for (auto* p : pumped)
			p->pump ();
	};
}

void EditorWindowTest::TearDown ()
{
	// The callback uses the display, so it goes first. This also runs after a failed SetUp, when
	// display may be null.
	runLoop.idle = nullptr;
	display.reset ();
}

void EditorWindowTest::open (EditorWindow& window, PluginInstance& instance)
{
	ASSERT_TRUE (instance.ok ());
	// A failed assertion returns from this method, not from the test that called it.
	ASSERT_TRUE (window.open (instance.createEditor (), "OrvikVelmo"));
	run (150); // maps, exposes and draws at least once
}

} // namespace Dovren::Test
