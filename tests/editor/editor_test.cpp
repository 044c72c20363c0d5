/*
 * Checks the editor's zoom entries in the right-click menu, from building the menu to choosing an
 * entry. On a right click the editor installs its own `ZoomEntries` delegate and empties the zoom
 * list while the base runs, then puts both back, also when something throws. `RecordingDelegate`
 * plays the delegate that was there before and notes the editor's state in the middle of that
 * swap, which `ProbeEditor` makes readable. `HostMenu` and `HostHandler` stand in for a host that
 * shows the menu itself, so entries can be inspected and run without a window. Delegates, menus
 * and handlers live on the test's stack, so they have to be detached before they go out of scope.
 */
#include "editor/velmoeditor.h"

#include "editor/lampview.h"
#include "editor/peakled.h"
#include "editorfixture.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/events.h"
#include "vstgui/uidescription/uiattributes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

// The editor as the controller makes it, with a look at the base's zoom list and an unopened
// frame of its own (the base's right-click handling asks the frame for the views under the mouse).
struct ProbeEditor : VelmoEditor
{
	ProbeEditor (Steinberg::Vst::EditController* controller, bool withFrame)
	: VelmoEditor (controller, "view", "orvikvelmoeditor.uidesc")
	{
		// Tests that send mouse events or change the zoom ask for a frame; those that just need an
		// editor as a menu target go without.
		if (withFrame)
			frame = new CFrame (CRect (0, 0, 400, 300), this);
	}
	// The frame was never opened through the editor, so its reference is given back here. This
	// runs before the base's destructor, which then finds a null frame instead of a released one.
	~ProbeEditor () override
	{
		if (frame)
			frame->forget ();
		frame = nullptr;
	}
	// Returns the live list and not a copy, so a delegate called during a right click sees the
	// list as it is at that moment.
	const std::vector<double>& zoomList () const { return allowedZoomFactors; }
	IVST3EditorDelegate* installedDelegate () const { return delegate; }
};

// A menu that refuses the zoom entries by throwing, and counts its destruction.
struct RefusingMenu : COptionMenu
{
	// Refers to a counter outside the menu, because the count is read after the menu is gone.
	int& destroyed;
	explicit RefusingMenu (int& destroyed) : destroyed (destroyed) {}
	~RefusingMenu () noexcept override { ++destroyed; }

	using COptionMenu::addEntry;
	CMenuItem* addEntry (CMenuItem* item, std::int32_t index) override
	{
		// Zoom entries are command items, so the cast picks them out. Plain entries such as "Copy"
		// pass to the base, which lets the throw happen when the menu is already partly filled.
		if (dynamic_cast<CCommandMenuItem*> (item))
		{
			item->forget (); // a menu owns the item it is given, also one it refuses
			throw std::runtime_error ("entry refused");
		}
		return COptionMenu::addEntry (item, index);
	}
};

// A previous delegate: offers a menu of its own and records what the editor looked like while
// the base asked it; it can also throw, or offer a menu that throws.
struct RecordingDelegate : VST3EditorDelegate
{
	std::vector<std::string> entries;
	bool returnMenu {true};
	bool throws {false};
	bool refusingMenu {false};
	int refusingMenusMade {0};
	int refusingMenusDestroyed {0};
	int menuCalls {0};
	// Left null when `ZoomEntries` is called directly; then the two `saw` flags stay false.
	ProbeEditor* editor {nullptr};
	bool sawZoomEntries {false};
	bool sawEmptyList {false};

	COptionMenu* createContextMenu (const CPoint&, VST3Editor*) override
	{
		// Counted before anything can throw or return early, so a failed call is counted too.
		++menuCalls;
		if (editor)
		{
			// While the base runs, the installed delegate must be `ZoomEntries`, which in turn
			// calls this one. A false here means that the base reached this delegate without the
			// swap.
			sawZoomEntries = dynamic_cast<OrvikEditor::ZoomEntries*> (editor->installedDelegate ()) != nullptr;
			sawEmptyList = editor->zoomList ().empty ();
		}
		if (throws)
			throw std::runtime_error ("menu failed");
		if (!returnMenu)
			return nullptr;
		refusingMenusMade += refusingMenu ? 1 : 0;
		// The menu keeps a reference to this delegate's counter, so the delegate must outlive it.
		COptionMenu* menu = refusingMenu ? new RefusingMenu (refusingMenusDestroyed) : new COptionMenu ();
		for (const auto& e : entries)
			menu->addEntry (e.c_str ());
		return menu;
	}
	bool findParameter (const CPoint& pos, ParamID& id, VST3Editor*) override
	{
		// Answers at x = 5 alone and leaves `id` untouched elsewhere, so a test can tell a
		// forwarded answer from a default one.
		if (pos.x != 5)
			return false;
		id = 42;
		return true;
	}
	bool isPrivateParameter (const ParamID id) override { return id == 7; }
};

struct EditorTest : ::testing::Test
{
	InitialisedController controller;

	// `ZoomEntries` is a local that ends with this call, so the menu it returns must not need it
	// any more. `owned` adopts the reference that comes with the new menu; a null `previous` means
	// that there is no earlier delegate.
	SharedPointer<COptionMenu> menuFor (const std::vector<double>& factors, double current,
	                                    IVST3EditorDelegate* previous, VST3Editor* editor)
	{
		OrvikEditor::ZoomEntries entries;
		entries.previousDelegate = previous;
		entries.zoomFactors = &factors;
		entries.currentZoom = current;
		return owned (entries.createContextMenu (CPoint (10, 10), editor));
	}
};

struct Entry
{
	std::string title;
	bool checked;
};

// `first` is the position of the first zoom entry, and the count check also proves that nothing
// follows the last one. Tags count from 0 whatever `first` is, because the tag is the index into
// the zoom factors: after "Copy", "Paste" and a separator, the entries at 3 and 4 carry tags 0 and
// 1.
void expectZoomEntries (COptionMenu& menu, std::int32_t first, const std::vector<Entry>& expected,
                        VST3Editor* target)
{
	ASSERT_EQ (menu.getNbEntries (), first + static_cast<std::int32_t> (expected.size ()));
	for (std::size_t i = 0; i < expected.size (); ++i)
	{
		auto* item = dynamic_cast<CCommandMenuItem*> (menu.getEntry (first + static_cast<std::int32_t> (i)));
		ASSERT_NE (item, nullptr) << i;
		EXPECT_EQ (item->getTitle ().getString (), expected[i].title) << i;
		EXPECT_EQ (item->getTag (), static_cast<std::int32_t> (i)) << i;
		EXPECT_EQ (item->isChecked (), expected[i].checked) << expected[i].title;
		// Category, name and target together send a chosen entry to the editor as a command, so a
		// wrong one of them would leave the entry visible but without effect.
		EXPECT_EQ (item->getCommandCategory ().getString (), "Zoom");
		EXPECT_EQ (item->getCommandName ().getString (), expected[i].title);
		EXPECT_EQ (item->getItemTarget (), static_cast<ICommandMenuItemTarget*> (target));
		EXPECT_EQ (item->getSubmenu (), nullptr);
		EXPECT_FALSE (item->isSeparator ());
	}
}

TEST_F (EditorTest, ZoomEntriesAreTopLevelWithTagsAndTick)
{
	auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), false));
	// Besides the plain list, the cases cover 0.125, where 12.5 + 0.5 gives 13, a current zoom
	// that is not in the list and ticks nothing, a factor listed twice and ticked twice, and an
	// empty list, which still gives a menu and not null.
	struct Case
	{
		std::vector<double> factors;
		double current;
		std::vector<Entry> expected;
	} cases[] = {
	    {{0.5, 0.75, 1.0, 1.25},
	     0.75,
	     {{"UI Zoom 50%", false}, {"UI Zoom 75%", true}, {"UI Zoom 100%", false}, {"UI Zoom 125%", false}}},
	    // 100 * 1.15 is a little below 115 in doubles; adding 0.5 before truncating rounds it.
	    {{1.15, 0.125}, 1.0, {{"UI Zoom 115%", false}, {"UI Zoom 13%", false}}},
	    {{0.5, 1.0}, 0.8, {{"UI Zoom 50%", false}, {"UI Zoom 100%", false}}},
	    {{1.0, 2.0, 1.0}, 1.0, {{"UI Zoom 100%", true}, {"UI Zoom 200%", false}, {"UI Zoom 100%", true}}},
	    {{}, 1.0, {}},
	};
	for (const auto& c : cases)
	{
		auto menu = menuFor (c.factors, c.current, nullptr, editor);
		ASSERT_TRUE (menu);
		expectZoomEntries (*menu, 0, c.expected, editor);
	}
}

TEST_F (EditorTest, ZoomEntriesFollowAPreviousDelegatesMenu)
{
	auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), false));
	const std::vector<double> factors {0.5, 1.0};
	const std::vector<Entry> zoom {{"UI Zoom 50%", false}, {"UI Zoom 100%", true}};

	RecordingDelegate withEntries;
	withEntries.entries = {"Copy", "Paste"};
	auto menu = menuFor (factors, 1.0, &withEntries, editor);
	// Two entries of the previous delegate, one separator and two zoom entries.
	ASSERT_EQ (menu->getNbEntries (), 5);
	EXPECT_EQ (menu->getEntry (0)->getTitle ().getString (), "Copy");
	EXPECT_EQ (menu->getEntry (1)->getTitle ().getString (), "Paste");
	EXPECT_TRUE (menu->getEntry (2)->isSeparator ());
	expectZoomEntries (*menu, 3, zoom, editor);

	RecordingDelegate emptyMenu; // a menu without entries gets no separator
	// The temporary pointer lives until the end of the full expression, so the menu is still there
	// while it is checked.
	expectZoomEntries (*menuFor (factors, 1.0, &emptyMenu, editor), 0, zoom, editor);
	RecordingDelegate noMenu;
	noMenu.returnMenu = false;
	expectZoomEntries (*menuFor (factors, 1.0, &noMenu, editor), 0, zoom, editor);
	// A previous delegate without a menu is asked once and not again, and its null does not keep
	// the zoom entries away.
	EXPECT_EQ (noMenu.menuCalls, 1);
}

TEST_F (EditorTest, ZoomEntriesForwardParameterLookUps)
{
	RecordingDelegate previous;
	OrvikEditor::ZoomEntries forwarding;
	forwarding.previousDelegate = &previous;
	ParamID id = 0;
	EXPECT_TRUE (forwarding.findParameter (CPoint (5, 5), id, nullptr));
	EXPECT_EQ (id, 42u);
	EXPECT_FALSE (forwarding.findParameter (CPoint (6, 5), id, nullptr));
	EXPECT_TRUE (forwarding.isPrivateParameter (7));
	EXPECT_FALSE (forwarding.isPrivateParameter (8));

	OrvikEditor::ZoomEntries alone;
	// A value of its own, to show that a look-up without a previous delegate returns false and
	// does not write the id.
	id = 3;
	EXPECT_FALSE (alone.findParameter (CPoint (5, 5), id, nullptr));
	EXPECT_EQ (id, 3u);
	EXPECT_FALSE (alone.isPrivateParameter (7));
}

TEST_F (EditorTest, CannotBeResizedAtAnyZoom)
{
	auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), true));
	editor->setAllowedZoomFactors ({0.5, 0.75, 1.0, 1.25});
	for (double zoom : {0.5, 0.75, 1.0, 1.25})
	{
		// Asked again after every change, so an answer that depended on the zoom would be caught.
		editor->setZoomFactor (zoom);
		auto* view = static_cast<Steinberg::IPlugView*> (editor.get ());
		EXPECT_EQ (view->canResize (), Steinberg::kResultFalse) << zoom;
	}
}

// The point (20, 20) lies inside the 400 by 300 frame, and its x is not 5, so `RecordingDelegate`
// reports no parameter there.
MouseEvent mouse (EventType type, MouseEventButtonState buttons)
{
	MouseEvent event;
	event.type = type;
	event.buttonState = buttons;
	event.mousePosition = CPoint (20, 20);
	return event;
}

TEST_F (EditorTest, OtherMouseEventsGoToTheBaseAlone)
{
	auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), true));
	editor->setAllowedZoomFactors ({0.5, 1.0});
	RecordingDelegate previous;
	previous.editor = editor;
	editor->setDelegate (&previous);
	auto* observer = static_cast<IMouseObserver*> (editor.get ());
	// Left and right held together are not a plain right click, so the last event below must not
	// open the menu.
	const auto leftAndRight = MouseEventButtonState (static_cast<MouseButton> (
	    static_cast<std::uint32_t> (MouseButton::Left) | static_cast<std::uint32_t> (MouseButton::Right)));
	MouseEvent events[] = {
	    mouse (EventType::MouseDown, MouseButton::Left),
	    mouse (EventType::MouseDown, MouseButton::Middle),
	    mouse (EventType::MouseUp, MouseButton::Right),
	    mouse (EventType::MouseMove, MouseButton::Right),
	    mouse (EventType::MouseDown, leftAndRight),
	};
	for (auto& event : events)
		observer->onMouseEvent (event, editor->getFrame ());
	// No menu was asked for, and the delegate and the list are as they were set.
	EXPECT_EQ (previous.menuCalls, 0);
	EXPECT_EQ (editor->installedDelegate (), &previous);
	EXPECT_EQ (editor->zoomList (), (std::vector<double> {0.5, 1.0}));

	// With an empty list the base runs alone: it asks the delegate itself, without a swap.
	editor->setAllowedZoomFactors ({});
	auto right = mouse (EventType::MouseDown, MouseButton::Right);
	observer->onMouseEvent (right, editor->getFrame ());
	EXPECT_EQ (previous.menuCalls, 1);
	EXPECT_FALSE (previous.sawZoomEntries);
	// `previous` is declared after the editor and so destroyed before it. Detaching it here keeps
	// the editor from holding a pointer to a dead delegate.
	editor->setDelegate (nullptr);
}

// A host that offers its own context menu: the editor's entries are copied into it.
struct HostMenu : Steinberg::Vst::IContextMenu
{
	struct Copied
	{
		std::string name;
		Steinberg::int32 flags;
		// Holds a reference taken in `addItem` and given back in the destructor, so an entry can
		// still be run after the editor has dropped its own menu.
		Steinberg::Vst::IContextMenuTarget* target;
	};
	std::vector<Copied> items;

	~HostMenu ()
	{
		for (auto& item : items)
			if (item.target)
				item.target->release ();
	}
	Steinberg::int32 PLUGIN_API getItemCount () override { return static_cast<Steinberg::int32> (items.size ()); }
	Steinberg::tresult PLUGIN_API getItem (Steinberg::int32, Item&, Steinberg::Vst::IContextMenuTarget**) override
	{
		return Steinberg::kNotImplemented;
	}
	Steinberg::tresult PLUGIN_API addItem (const Item& item, Steinberg::Vst::IContextMenuTarget* target) override
	{
		std::string name;
		// The name is a fixed array of 128 UTF-16 units, so the loop also stops at its end if no
		// terminator comes. Narrowing to char is enough for the ASCII titles compared here.
		for (int i = 0; i < 128 && item.name[i]; ++i)
			name.push_back (static_cast<char> (item.name[i]));
		if (target)
			target->addRef ();
		items.push_back ({name, item.flags, target});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API removeItem (const Item&, Steinberg::Vst::IContextMenuTarget*) override
	{
		return Steinberg::kNotImplemented;
	}
	// Shows nothing and chooses nothing; a test picks an entry by calling its target.
	Steinberg::tresult PLUGIN_API popup (Steinberg::UCoord, Steinberg::UCoord) override { return Steinberg::kResultOk; }
	// Lives on the test's stack.
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
	// The constant count keeps `release` from ever deleting an object that lives on the stack.
	Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
	Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

struct HostHandler : Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler3
{
	// Must point to a living menu before each right click, since `createContextMenu` hands it out
	// as it is.
	HostMenu* menu {nullptr};
	Steinberg::tresult PLUGIN_API beginEdit (ParamID) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API performEdit (ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API endEdit (ParamID) override { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }
	Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu (Steinberg::IPlugView*, const ParamID*) override
	{
		return menu;
	}
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
	{
		// Both bases derive from FUnknown, so one of them has to be named for the cast.
		// IComponentHandler3 must be answered as well, because that is where the host's context
		// menu comes from.
		QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
		QUERY_INTERFACE (iid, obj, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
		QUERY_INTERFACE (iid, obj, Steinberg::Vst::IComponentHandler3::iid, Steinberg::Vst::IComponentHandler3)
		*obj = nullptr;
		return Steinberg::kNoInterface;
	}
	Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
	Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

TEST_F (EditorTest, RightClickSwapsOnlyForTheBaseCall)
{
	// The menu goes to a host menu: VSTGUI pops its own menu only after the frame's event
	// processing, which an unopened frame never runs, and a menu left waiting for that is never
	// released.
	HostHandler handler;
	controller->setComponentHandler (&handler);
	// Taken out again on every way out of the test, a failed assertion included.
	struct Uninstall
	{
		OrvikVelmoController& controller;
		// Declared after `handler`, so it runs first and the controller lets go of the handler
		// while that still exists.
		~Uninstall () { controller.setComponentHandler (nullptr); }
	} uninstall {*controller};
	{
		auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), true));
		editor->setAllowedZoomFactors ({0.5, 0.75, 1.0, 1.25});
		RecordingDelegate previous;
		previous.editor = editor;
		editor->setDelegate (&previous);
		auto* observer = static_cast<IMouseObserver*> (editor.get ());
		// The second click shows that the first one restored the editor fully: the swap happens
		// again, and the previous delegate is asked exactly once more.
		for (int click = 0; click < 2; ++click)
		{
			HostMenu menu;
			handler.menu = &menu;
			auto event = mouse (EventType::MouseDown, MouseButton::Right);
			observer->onMouseEvent (event, editor->getFrame ());
			EXPECT_EQ (previous.menuCalls, click + 1);
			EXPECT_TRUE (previous.sawZoomEntries);
			// The empty list is what keeps the base from adding its own zoom submenu, so it has to
			// be empty while the base runs and full again afterwards.
			EXPECT_TRUE (previous.sawEmptyList);
			EXPECT_EQ (editor->installedDelegate (), &previous);
			EXPECT_EQ (editor->zoomList (), (std::vector<double> {0.5, 0.75, 1.0, 1.25}));
			// Our four entries at the top level, without the base's submenu.
			ASSERT_EQ (menu.items.size (), 4u);
			EXPECT_EQ (menu.items[0].name, "UI Zoom 50%");
			EXPECT_EQ (menu.items[3].name, "UI Zoom 125%");
		}
		editor->setDelegate (nullptr);
	}
}

// No component handler is set here: in both cases the throw comes while the menu is being built,
// before it could be offered to a host.
TEST_F (EditorTest, RightClickRestoresTheEditorWhenTheMenuThrows)
{
	auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), true));
	editor->setAllowedZoomFactors ({0.5, 1.25});
	struct Case
	{
		const char* what;
		bool delegateThrows;
		bool menuRefusesZoomEntries;
	} cases[] = {
	    {"the previous delegate throws", true, false},
	    {"its menu throws while the zoom entries are added", false, true},
	};
	for (const auto& c : cases)
	{
		RecordingDelegate previous;
		previous.throws = c.delegateThrows;
		previous.refusingMenu = c.menuRefusesZoomEntries;
		// One plain entry goes in first, so the refusing menu already has content when the zoom
		// entries are added.
		previous.entries = {"Copy"};
		previous.editor = editor;
		editor->setDelegate (&previous);
		auto event = mouse (EventType::MouseDown, MouseButton::Right);
		EXPECT_THROW (static_cast<IMouseObserver*> (editor.get ())->onMouseEvent (event, editor->getFrame ()),
		              std::runtime_error)
		    << c.what;
		// Proves that the swap had taken place before the throw. Without this, the two checks
		// below would also pass for an editor that never swapped.
		EXPECT_TRUE (previous.sawZoomEntries) << c.what;
		EXPECT_EQ (editor->installedDelegate (), &previous) << c.what;
		EXPECT_EQ (editor->zoomList (), (std::vector<double> {0.5, 1.25})) << c.what;
		// The half-built menu is gone with the throw.
		EXPECT_EQ (previous.refusingMenusMade, c.menuRefusesZoomEntries ? 1 : 0) << c.what;
		// In the refusing case this is 1 against 1, in the other 0 against 0. A menu leaked during
		// the throw would leave the second count behind.
		EXPECT_EQ (previous.refusingMenusDestroyed, previous.refusingMenusMade) << c.what;
		// `previous` ends with this round of the loop while the editor goes on, so it must be
		// detached first.
		editor->setDelegate (nullptr);
	}
}

TEST_F (EditorTest, HostMenuGetsTheZoomEntriesAndChoosingOneZooms)
{
	HostHandler handler;
	controller->setComponentHandler (&handler);
	{
		// As the controller opens it: the four factors at 75 per cent.
		auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), true));
		editor->setAllowedZoomFactors ({0.5, 0.75, 1.0, 1.25});
		editor->setZoomFactor (0.75);
		auto* observer = static_cast<IMouseObserver*> (editor.get ());
		auto rightClick = [&] (HostMenu& menu) {
			handler.menu = &menu;
			auto event = mouse (EventType::MouseDown, MouseButton::Right);
			observer->onMouseEvent (event, editor->getFrame ());
			// The event must be marked as consumed once the menu has gone to the host, so that the
			// click is not handled a second time.
			EXPECT_TRUE (static_cast<bool> (event.consumed));
		};
		const auto checked = Steinberg::Vst::IContextMenuItem::kIsChecked;

		HostMenu first;
		rightClick (first);
		ASSERT_EQ (first.items.size (), 4u); // no "UI Zoom" group, no other entries
		const char* titles[] = {"UI Zoom 50%", "UI Zoom 75%", "UI Zoom 100%", "UI Zoom 125%"};
		for (std::size_t i = 0; i < 4; ++i)
		{
			EXPECT_EQ (first.items[i].name, titles[i]);
			// The current zoom of 0.75 is factor 1, so only the second entry is ticked.
			EXPECT_EQ (first.items[i].flags, i == 1 ? checked : 0) << titles[i];
			ASSERT_NE (first.items[i].target, nullptr);
		}
		// Choosing an entry runs the base's "Zoom" command with the entry's index.
		first.items[3].target->executeMenuItem (0);
		// Entry 3 carries tag 3, which is the factor 1.25.
		EXPECT_EQ (editor->getZoomFactor (), 1.25);

		HostMenu second;
		rightClick (second);
		ASSERT_EQ (second.items.size (), 4u);
		// The tick follows the zoom as it is at the time of the click, so it has moved from entry
		// 1 to entry 3.
		for (std::size_t i = 0; i < 4; ++i)
			EXPECT_EQ (second.items[i].flags, i == 3 ? checked : 0) << titles[i];
		// The ticked entry changes nothing.
		second.items[3].target->executeMenuItem (0);
		EXPECT_EQ (editor->getZoomFactor (), 1.25);
		// An entry of the same menu still works after another was run, and entry 0 brings the zoom
		// to 0.5.
		second.items[0].target->executeMenuItem (0);
		EXPECT_EQ (editor->getZoomFactor (), 0.5);
	}
	controller->setComponentHandler (nullptr);
}

TEST_F (EditorTest, VerifyViewHandsTheControllerToLampsOnly)
{
	auto editor = Steinberg::owned (new ProbeEditor (controller.controller.get (), false));
	// `verifyView` is called through VSTGUI's `IController`, the interface by which a UI
	// description hands over each view it has created.
	auto* description = static_cast<IController*> (editor.get ());
	UIAttributes attributes;

	auto lamp = makeOwned<LampView> (CRect (0, 0, 200, 200));
	// The result must be the very view passed in, as the caller goes on with whatever is returned.
	EXPECT_EQ (description->verifyView (lamp, attributes, nullptr), lamp.get ());
	EXPECT_EQ (lamp->getController (), controller.controller.get ());
	EXPECT_EQ (lamp->getEditController (), controller.controller.get ());

	auto led = makeOwned<PeakLed> (CRect (0, 0, 40, 40));
	EXPECT_EQ (description->verifyView (led, attributes, nullptr), led.get ());
	// A null view comes back as null, so the check for a lamp has to cope with it.
	EXPECT_EQ (description->verifyView (nullptr, attributes, nullptr), nullptr);
}

} // namespace
} // namespace Dovren::Test
