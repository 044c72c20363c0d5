// The plug-in window: a VST3Editor that the user may not resize and whose right-click menu offers
// the zoom factors as plain top-level "UI Zoom" entries instead of VSTGUI's zoom submenu.
#pragma once

#include "vstgui/plugin-bindings/vst3editor.h"

#include <vector>

namespace Dovren {

class OrvikEditor : public VSTGUI::VST3Editor
{
public:
	// Installed as the editor's delegate only while the base builds a right-click menu: it puts
	// the zoom entries at the top level and forwards everything else to the delegate it replaced.
	// Lives on the stack of onMouseEvent and owns nothing.
	struct ZoomEntries : public VSTGUI::VST3EditorDelegate
	{
		VSTGUI::IVST3EditorDelegate* previousDelegate {nullptr};
		const std::vector<double>* zoomFactors {nullptr};
		double currentZoom {1.0};

		bool findParameter (const VSTGUI::CPoint& pos, Steinberg::Vst::ParamID& paramID,
		                    VSTGUI::VST3Editor* editor) override;
		bool isPrivateParameter (const Steinberg::Vst::ParamID paramID) override;
		// The caller takes over the menu's reference.
		VSTGUI::COptionMenu* createContextMenu (const VSTGUI::CPoint& pos,
		                                        VSTGUI::VST3Editor* editor) override;
	};

	OrvikEditor (Steinberg::Vst::EditController* controller, VSTGUI::UTF8StringPtr templateName,
	             VSTGUI::UTF8StringPtr xmlFile);

	Steinberg::tresult PLUGIN_API canResize () override;
	void onMouseEvent (VSTGUI::MouseEvent& event, VSTGUI::CFrame* frame) override;

protected:
	~OrvikEditor () override;
};

} // namespace Dovren
