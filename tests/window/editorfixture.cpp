#include "editorfixture.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/uidescription/uiviewfactory.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <regex>
#include <sstream>

extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();

namespace Dovren::Test {

namespace {

std::string bundlePath ()
{
	const char* env = std::getenv ("ORVIK_BUNDLE");
	return env && *env ? env : ORVIK_DEFAULT_BUNDLE;
}

// VSTGUI comes up with the module entry, as in a host; the resources are the built bundle's.
struct ModuleEnvironment : ::testing::Environment
{
	void* self = nullptr;
	void SetUp () override
	{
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
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment);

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
	if (begin == std::string::npos || end == std::string::npos)
		return t;
	const std::string body = xml.substr (begin, end - begin);
	std::smatch m;
	const std::string head = body.substr (0, body.find ('>'));
	if (std::regex_search (head, m, std::regex (R"re(\bsize="(\d+),\s*(\d+)")re")))
	{
		t.width = std::stoi (m[1]);
		t.height = std::stoi (m[2]);
	}
	if (std::regex_search (head, m, std::regex (R"re(\bclass="([A-Za-z]+)")re")))
		++t.viewClasses[m[1]];
	const std::regex view (R"re(<view\s[^>]*?\bclass="([A-Za-z]+)")re");
	for (auto it = std::sregex_iterator (body.begin (), body.end (), view); it != std::sregex_iterator (); ++it)
		++t.viewClasses[(*it)[1]];
	return t;
}

} // namespace

const DescribedTemplate& describedTemplate ()
{
	static const DescribedTemplate t = readTemplate ();
	return t;
}

void forEachView (VSTGUI::CView* root, const std::function<void (VSTGUI::CView*)>& visit)
{
	if (!root)
		return;
	visit (root);
	if (auto* container = root->asViewContainer ())
		container->forEachChild ([&] (VSTGUI::CView* child) { forEachView (child, visit); });
}

std::map<std::string, int> createdViewClasses (VSTGUI::CView* root)
{
	std::map<std::string, int> classes;
	forEachView (root, [&] (VSTGUI::CView* v) {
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
	runLoop.idle = [this] {
		display->drainEvents ();
		for (auto* p : pumped)
			p->pump ();
	};
}

void EditorWindowTest::TearDown ()
{
	runLoop.idle = nullptr;
	display.reset ();
}

void EditorWindowTest::open (EditorWindow& window, PluginInstance& instance)
{
	ASSERT_TRUE (instance.ok ());
	ASSERT_TRUE (window.open (instance.createEditor (), "OrvikVelmo"));
	run (150); // maps, exposes and draws at least once
}

} // namespace Dovren::Test
