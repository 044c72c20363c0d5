#include "editor/velmoeditor.h"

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
	return VST3Editor::verifyView (view, attributes, description);
}

} // namespace Dovren
