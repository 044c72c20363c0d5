// What the editor-window tests share: the module entered once for the program, the bundle's
// resources, the UI description read back from the bundle, and one host with its run loop and
// X connection per test.
#pragma once

#include "windowhost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace VSTGUI { class CView; class CViewContainer; class CFrame; }

namespace Dovren::Test {

// The template "view" of the bundle's orvikvelmoeditor.uidesc, read with a plain text scan (not
// with VSTGUI, whose reading is what the tests check).
struct DescribedTemplate
{
	int width = 0;
	int height = 0;
	std::map<std::string, int> viewClasses; // class name -> number of views, the template's own included
	std::string bundle;
};
const DescribedTemplate& describedTemplate ();

// Every view under (and including) the root, by the class name that the UI factory created it as.
std::map<std::string, int> createdViewClasses (VSTGUI::CView* root);
// All views under the root, depth first.
void forEachView (VSTGUI::CView* root, const std::function<void (VSTGUI::CView*)>& visit);

class EditorWindowTest : public ::testing::Test
{
protected:
	void SetUp () override;
	void TearDown () override;

	// Opens an editor of the instance in a window; fails the test when it cannot.
	void open (EditorWindow& window, PluginInstance& instance);
	void run (int milliseconds) { runLoop.runFor (std::chrono::milliseconds (milliseconds)); }

	HostRunLoop runLoop;
	std::unique_ptr<HostDisplay> display;
	std::vector<PluginInstance*> pumped; // instances whose host work the idle callback does
};

} // namespace Dovren::Test
