#include "editor/orvikeditor.h"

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
	return previousDelegate ? previousDelegate->createContextMenu (pos, editor) : nullptr;
}

} // namespace Dovren
