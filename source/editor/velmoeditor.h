// The editor the controller creates: OrvikEditor plus handing the edit controller to every lamp
// view that the UI description builds, before the base binds it.
#pragma once

#include "editor/orvikeditor.h"

namespace Dovren {

class VelmoEditor : public OrvikEditor
{
public:
	VelmoEditor (Steinberg::Vst::EditController* controller, VSTGUI::UTF8StringPtr templateName,
	             VSTGUI::UTF8StringPtr xmlFile);

	VSTGUI::CView* verifyView (VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
	                           const VSTGUI::IUIDescription* description) override;

protected:
	~VelmoEditor () override;
};

} // namespace Dovren
