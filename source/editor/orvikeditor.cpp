#include "editor/orvikeditor.h"

#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/events.h"

#include <cstdio>
#include <utility>

namespace Dovren {

using namespace VSTGUI;

OrvikEditor::OrvikEditor (Steinberg::Vst::EditController* controller, UTF8StringPtr templateName,
                          UTF8StringPtr xmlFile)
: VST3Editor (controller, templateName, xmlFile)
{
}

OrvikEditor::~OrvikEditor () = default;

Steinberg::tresult PLUGIN_API OrvikEditor::canResize ()
{
	return Steinberg::kResultFalse;
}

void OrvikEditor::onMouseEvent (MouseEvent& event, CFrame* frame)
{
	if (event.type != EventType::MouseDown || !event.buttonState.isRight () ||
	    allowedZoomFactors.empty ())
	{
		VST3Editor::onMouseEvent (event, frame);
		return;
	}

	// Copied before anything changes: if the copy fails, delegate and list stay untouched.
	std::vector<double> factors = allowedZoomFactors;

	ZoomEntries zoomEntries;
	zoomEntries.previousDelegate = delegate;
	zoomEntries.zoomFactors = &factors;
	zoomEntries.currentZoom = getZoomFactor ();

	// Puts the editor back as it was when the base call returns or throws: the stack delegate
	// must never outlive this call as the editor's delegate.
	struct Restore
	{
		OrvikEditor& editor;
		IVST3EditorDelegate* previous;
		std::vector<double>& factors;
		~Restore ()
		{
			editor.delegate = previous;
			editor.allowedZoomFactors = std::move (factors);
		}
	} restore {*this, zoomEntries.previousDelegate, factors};

	delegate = &zoomEntries;
	// With the list empty the base adds no zoom submenu of its own; our entries come from
	// ZoomEntries::createContextMenu instead.
	allowedZoomFactors.clear ();
	VST3Editor::onMouseEvent (event, frame);
}

bool OrvikEditor::ZoomEntries::findParameter (const CPoint& pos, Steinberg::Vst::ParamID& paramID,
                                              VST3Editor* editor)
{
	return previousDelegate ? previousDelegate->findParameter (pos, paramID, editor) : false;
}

bool OrvikEditor::ZoomEntries::isPrivateParameter (const Steinberg::Vst::ParamID paramID)
{
	return previousDelegate ? previousDelegate->isPrivateParameter (paramID) : false;
}

COptionMenu* OrvikEditor::ZoomEntries::createContextMenu (const CPoint& pos, VST3Editor* editor)
{
	// Held here until it is handed over, so that a throw while the entries are added (from an
	// allocation, or from a menu class of the previous delegate) does not leak the menu.
	SharedPointer<COptionMenu> menu =
	    owned (previousDelegate ? previousDelegate->createContextMenu (pos, editor) : nullptr);
	if (!menu)
		menu = owned (new COptionMenu ());
	else if (menu->getNbEntries () > 0)
		menu->addSeparator ();

	if (zoomFactors)
	{
		std::int32_t index = 0;
		for (double factor : *zoomFactors)
		{
			// Adding 0.5 before truncating: 100 * 1.15 is a little below 115 in double arithmetic.
			char title[32];
			std::snprintf (title, sizeof (title), "UI Zoom %d%%",
			               static_cast<int> (100. * factor + 0.5));
			// The tag is the factor's index in the editor's list, which the base's "Zoom" command
			// looks up once the list is back in place.
			CCommandMenuItem::Desc desc (title, index, editor, "Zoom", title);
			CMenuItem* item = menu->addEntry (new CCommandMenuItem (std::move (desc)));
			if (factor == currentZoom)
				item->setChecked (true);
			++index;
		}
	}
	menu->remember (); // the caller's reference, once ours goes at the end of this scope
	return menu;
}

} // namespace Dovren
