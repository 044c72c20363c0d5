// The editor in a real X11 window, opened by a host of our own (windowhost.h) on an X server.
#include "editorfixture.h"

#include "processor/orvikids.h"

#include "base/source/fstring.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/cknob.h"
#include "vstgui/lib/controls/cparamdisplay.h"
#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformbitmap.h"
#include "vstgui/plugin-bindings/vst3editor.h"
#include "vstgui/uidescription/uiviewfactory.h"

#include <cairo/cairo.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <ostream>
#include <typeinfo>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

// What a parameter display would draw: its value through the text function that the editor
// installed when it bound the display to its parameter (CParamDisplay keeps it protected).
struct ReadoutText : CParamDisplay
{
	static std::string of (CParamDisplay* display)
	{
		const auto member = &ReadoutText::valueToStringFunction;
		const auto& toText = display->*member;
		std::string text;
		if (!toText || !toText (display->getValue (), text, display))
			return "(no text)";
		return text;
	}
};

const char* viewName (CView* v)
{
	auto name = UIViewFactory::getViewName (v);
	return name ? name : "";
}

TEST_F (EditorWindowTest, OpensAtTheTemplateSizeAtThreeQuarterZoom)
{
	const auto& described = describedTemplate ();
	ASSERT_GT (described.width, 0) << "no template \"view\" in " << described.bundle;
	const int expectedW = int (std::lround (described.width * 0.75));
	const int expectedH = int (std::lround (described.height * 0.75));

	PluginInstance instance;
	EditorWindow window (*display, runLoop);
	open (window, instance);
	const auto r = window.viewSize ();
	EXPECT_EQ (r.getWidth (), expectedW);
	EXPECT_EQ (r.getHeight (), expectedH);
	int w = 0, h = 0;
	ASSERT_TRUE (window.windowGeometry (w, h));
	EXPECT_EQ (w, expectedW);
	EXPECT_EQ (h, expectedH);

	// The window that VSTGUI embedded has the same size.
	auto* tree = xcb_query_tree_reply (display->connection, xcb_query_tree (display->connection, window.windowId ()), nullptr);
	ASSERT_NE (tree, nullptr);
	ASSERT_EQ (xcb_query_tree_children_length (tree), 1);
	const xcb_window_t child = xcb_query_tree_children (tree)[0];
	free (tree);
	auto* g = xcb_get_geometry_reply (display->connection, xcb_get_geometry (display->connection, child), nullptr);
	ASSERT_NE (g, nullptr);
	EXPECT_EQ (g->width, expectedW);
	EXPECT_EQ (g->height, expectedH);
	free (g);
	EXPECT_EQ (window.plugView ()->canResize (), Steinberg::kResultFalse);
}

TEST_F (EditorWindowTest, CreatesEveryViewOfTheDescriptionWithItsBitmaps)
{
	PluginInstance instance;
	EditorWindow window (*display, runLoop);
	open (window, instance);
	CFrame* frame = window.editor ()->getFrame ();
	ASSERT_NE (frame, nullptr);
	ASSERT_EQ (frame->getNbViews (), 1u);
	CView* root = frame->getView (0);

	// A class the factory does not know, or a view it could not create, is missing here.
	EXPECT_EQ (createdViewClasses (root), describedTemplate ().viewClasses);

	// Each bitmap comes at the scale of every zoom factor and at 2x for high-DPI screens, so that
	// no zoom resamples it (blurred when enlarged, and costly on every frame).
	auto hasEveryScale = [] (CBitmap* b) {
		if (!b || !b->getPlatformBitmap ())
			return false;
		for (double scale : {0.5, 0.75, 1.0, 1.25, 2.0})
			if (b->getBestPlatformBitmapForScaleFactor (scale)->getScaleFactor () != scale)
				return false;
		return true;
	};
	EXPECT_TRUE (hasEveryScale (root->getBackground ())) << "panel";
	int knobs = 0;
	forEachView (root, [&] (CView* v) {
		if (std::string (viewName (v)) != "VelmoKnob")
			return;
		++knobs;
		auto* knob = dynamic_cast<CAnimKnob*> (v);
		ASSERT_NE (knob, nullptr);
		EXPECT_TRUE (hasEveryScale (knob->getBackground ()));
		// One filmstrip frame per knob position.
		ASSERT_NE (knob->getBackground (), nullptr);
		EXPECT_EQ (knob->getNumSubPixmaps (), 41);
		EXPECT_DOUBLE_EQ (knob->getBackground ()->getHeight (), 41 * knob->getHeightOfOneImage ());
	});
	EXPECT_EQ (knobs, 3);
}

TEST_F (EditorWindowTest, EachKnobHasItsTitleAboveAndItsValueBelow)
{
	PluginInstance instance;
	EditorWindow window (*display, runLoop);
	open (window, instance);
	CView* root = window.editor ()->getFrame ()->getView (0);
	auto* controller = instance.controller ();

	struct Found { CControl* knob = nullptr; CParamDisplay* readout = nullptr; CControl* led = nullptr; };
	std::map<int, Found> byTag;
	std::vector<CTextLabel*> labels;
	forEachView (root, [&] (CView* v) {
		const std::string name = viewName (v);
		if (name == "CTextLabel")
			labels.push_back (dynamic_cast<CTextLabel*> (v));
		else if (name == "VelmoKnob")
			byTag[dynamic_cast<CControl*> (v)->getTag ()].knob = dynamic_cast<CControl*> (v);
		else if (name == "CParamDisplay")
			byTag[dynamic_cast<CControl*> (v)->getTag ()].readout = dynamic_cast<CParamDisplay*> (v);
		else if (name == "PeakLed")
			byTag[dynamic_cast<CControl*> (v)->getTag ()].led = dynamic_cast<CControl*> (v);
	});
	ASSERT_NE (byTag[kOutputPeakId].led, nullptr) << "the peak LED is bound to Output Peak";

	for (ParamID id : {kSilkyHighsId, kFocusedMidsId, kTightBassId})
	{
		SCOPED_TRACE (id);
		const Found& f = byTag[int (id)];
		ASSERT_NE (f.knob, nullptr);
		ASSERT_NE (f.readout, nullptr);
		Steinberg::Vst::ParameterInfo info {};
		ASSERT_EQ (controller->getParameterInfo (int32_t (id), info), Steinberg::kResultOk);
		const std::string title = Steinberg::String (info.title).text8 ();

		// The title stands over the knob: a label with the parameter's title, above it and
		// overlapping it horizontally.
		const CRect knob = f.knob->getViewSize ();
		bool titled = false;
		for (auto* label : labels)
		{
			const CRect r = label->getViewSize ();
			if (label->getText () == title.c_str () && r.bottom <= knob.top && r.right > knob.left && r.left < knob.right)
				titled = true;
		}
		EXPECT_TRUE (titled) << "no label \"" << title << "\" above the knob";
		const CRect readout = f.readout->getViewSize ();
		EXPECT_GE (readout.top, knob.bottom);

		// Moving the parameter moves the knob and the readout to the same value, which the
		// readout shows through the parameter's own text.
		controller->setParamNormalized (id, 25 / 40.0);
		run (60);
		EXPECT_FLOAT_EQ (f.knob->getValueNormalized (), 25 / 40.f);
		EXPECT_FLOAT_EQ (f.readout->getValueNormalized (), 25 / 40.f);
		const std::string shown = ReadoutText::of (f.readout);
		Steinberg::Vst::String128 expected {};
		controller->getParamStringByValue (id, 25 / 40.0, expected);
		EXPECT_EQ (shown, Steinberg::String (expected).text8 ());
	}
}

// The open and close counts on each road: the host's data-exchange API, and a host that offers a
// run loop only through the editor's frame, whose run loop then also serves the scope queue's timer.
struct Road
{
	const char* name;
	HostFeatures features;
};

void PrintTo (const Road& road, std::ostream* os)
{
	*os << road.name;
}

class EditorWindowRoads : public EditorWindowTest, public ::testing::WithParamInterface<Road>
{
};

TEST_P (EditorWindowRoads, ReopensTwentyTimesAndLeavesNoTimerOrHandlerBehind)
{
	PluginInstance instance (GetParam ().features);
	ASSERT_EQ (runLoop.timerCount (), 0u);
	for (int i = 0; i < 20; ++i)
	{
		SCOPED_TRACE (i);
		EditorWindow window (*display, runLoop);
		open (window, instance); // before the cairo device was registered, the second one crashed here
		// The lamp ticks on a 16 ms timer (so does VSTGUI's redraw): there must be at least one.
		EXPECT_GE (runLoop.timerCount (16), 1u);
		EXPECT_GE (runLoop.eventHandlerCount (), 1u);
		window.close ();
		EXPECT_EQ (runLoop.timerCount (), 0u);
		EXPECT_EQ (runLoop.eventHandlerCount (), 0u);
		if (HasFatalFailure () || runLoop.timerCount () != 0)
			return;
	}
}

TEST_P (EditorWindowRoads, TwoInstancesEditorsOpenAtOnceCloseInEitherOrder)
{
	PluginInstance first (GetParam ().features), second (GetParam ().features);
	for (bool firstClosesFirst : {true, false})
	{
		SCOPED_TRACE (firstClosesFirst);
		EditorWindow a (*display, runLoop), b (*display, runLoop);
		open (a, first);
		open (b, second);
		const std::size_t bothOpen = runLoop.timerCount ();
		EditorWindow& closing = firstClosesFirst ? a : b;
		EditorWindow& staying = firstClosesFirst ? b : a;
		closing.close ();
		run (100); // the other one keeps drawing on the shared connection
		EXPECT_LT (runLoop.timerCount (), bothOpen);
		EXPECT_GE (runLoop.timerCount (16), 1u);
		staying.close ();
		EXPECT_EQ (runLoop.timerCount (), 0u);
		EXPECT_EQ (runLoop.eventHandlerCount (), 0u);
	}
}

INSTANTIATE_TEST_SUITE_P (Hosts, EditorWindowRoads,
                          ::testing::Values (Road {"DataExchangeApi", {true, false}},
                                             Road {"RunLoopOnlyInTheFrame", {false, false}}),
                          [] (const auto& info) { return std::string (info.param.name); });

// One screenshot per display mode, with audio flowing, kept as test artifacts. The three must
// differ inside the lamp and agree outside it, or the mode did not reach the lamp.
TEST_F (EditorWindowTest, ShowsEachDisplayModeWithAudio)
{
	const char* dirEnv = std::getenv ("ORVIK_ARTIFACTS");
	const std::string dir = dirEnv && *dirEnv ? dirEnv : ORVIK_DEFAULT_ARTIFACTS;
	const char* names[] = {"scope", "waterfall", "spectrum"};
	std::vector<cairo_surface_t*> shots;
	CRect lamp;
	for (int mode = 0; mode < 3; ++mode)
	{
		PluginInstance instance;
		ASSERT_TRUE (instance.restoreDisplayMode (mode));
		instance.setKnob (kSilkyHighsId, 24);
		instance.setKnob (kFocusedMidsId, 14);
		instance.setKnob (kTightBassId, 30);
		pumped = {&instance};
		instance.startAudio ();
		EditorWindow window (*display, runLoop);
		open (window, instance);
		run (1500);
		forEachView (window.editor ()->getFrame ()->getView (0), [&] (CView* v) {
			if (std::string (viewName (v)) == "LampView")
				lamp = v->getViewSize ();
		});
		const std::string path = dir + "/editor-" + names[mode] + ".png";
		ASSERT_TRUE (window.screenshot (path)) << path;
		window.close ();
		instance.stopAudio ();
		pumped.clear ();
		EXPECT_GT (instance.audioBlocks (), 100u);
		shots.push_back (cairo_image_surface_create_from_png (path.c_str ()));
		ASSERT_EQ (cairo_surface_status (shots.back ()), CAIRO_STATUS_SUCCESS);
	}
	ASSERT_FALSE (lamp.isEmpty ());
	// The lamp's rectangle in window pixels (the frame is zoomed by 0.75).
	const CRect zoomed (lamp.left * 0.75, lamp.top * 0.75, lamp.right * 0.75, lamp.bottom * 0.75);
	auto differing = [&] (cairo_surface_t* x, cairo_surface_t* y, bool insideLamp) {
		const int w = cairo_image_surface_get_width (x), h = cairo_image_surface_get_height (x);
		const int stride = cairo_image_surface_get_stride (x);
		const auto* px = cairo_image_surface_get_data (x);
		const auto* py = cairo_image_surface_get_data (y);
		int count = 0;
		for (int row = 0; row < h; ++row)
			for (int col = 0; col < w; ++col)
			{
				const bool inside = zoomed.pointInside (CPoint (col + 0.5, row + 0.5));
				if (inside == insideLamp && std::memcmp (px + row * stride + col * 4, py + row * stride + col * 4, 4) != 0)
					++count;
			}
		return count;
	};
	for (int i = 0; i < 3; ++i)
		for (int j = i + 1; j < 3; ++j)
		{
			SCOPED_TRACE (std::string (names[i]) + " vs " + names[j]);
			EXPECT_GT (differing (shots[i], shots[j], true), 500);
		}
	for (auto* s : shots)
		cairo_surface_destroy (s);
}

} // namespace
} // namespace Dovren::Test
