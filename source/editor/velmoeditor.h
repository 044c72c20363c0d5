// The editor the controller creates: OrvikEditor plus handing the edit controller to every lamp
// view that the UI description builds, before the base binds it, and, on Linux, lending its
// frame's run loop to the module's timers while it is open (frametimers.h), so that the lamp's
// scope blocks arrive in hosts that give the run loop only to the editor.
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

	bool PLUGIN_API open (void* parent, const VSTGUI::PlatformType& type) override;
	void PLUGIN_API close () override;
};

} // namespace Dovren
