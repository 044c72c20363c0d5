#include "editor/velmoeditor.h"

#include "editor/cairodevice.h"
#include "editor/lampview.h"

namespace Dovren {

using namespace VSTGUI;

VelmoEditor::VelmoEditor (Steinberg::Vst::EditController* controller, UTF8StringPtr templateName,
                          UTF8StringPtr xmlFile)
: OrvikEditor (controller, templateName, xmlFile)
{
}

VelmoEditor::~VelmoEditor () = default;

CView* VelmoEditor::verifyView (CView* view, const UIAttributes& attributes,
                                const IUIDescription* description)
{
	// Before the base's binding, so that the lamp knows its controller from the start.
	if (auto* lamp = dynamic_cast<LampView*> (view))
		lamp->setController (getController ());
	registerCairoDeviceOnOpen (getFrame ());
	return VST3Editor::verifyView (view, attributes, description);
}

} // namespace Dovren
