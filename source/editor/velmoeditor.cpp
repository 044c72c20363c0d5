#include "editor/velmoeditor.h"

#include "editor/cairodevice.h"
#include "editor/frametimers.h"
#include "editor/lampview.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

namespace Dovren {

using namespace VSTGUI;

VelmoEditor::VelmoEditor (Steinberg::Vst::EditController* controller, UTF8StringPtr templateName,
                          UTF8StringPtr xmlFile)
: OrvikEditor (controller, templateName, xmlFile)
{
}

VelmoEditor::~VelmoEditor ()
{
#if SMTG_OS_LINUX
	// A host that releases the view without removing it first.
	FrameTimers::withdrawRunLoop (this);
#endif
}

CView* VelmoEditor::verifyView (CView* view, const UIAttributes& attributes,
                                const IUIDescription* description)
{
	// Before the base's binding, so that the lamp knows its controller from the start.
	if (auto* lamp = dynamic_cast<LampView*> (view))
		lamp->setController (getController ());
	registerCairoDeviceOnOpen (getFrame ());
	return VST3Editor::verifyView (view, attributes, description);
}

bool PLUGIN_API VelmoEditor::open (void* parent, const PlatformType& type)
{
	if (!VST3Editor::open (parent, type))
		return false;
#if SMTG_OS_LINUX
	FrameTimers::lendRunLoop (this, Steinberg::U::cast<Steinberg::Linux::IRunLoop> (plugFrame).get ());
#endif
	return true;
}

void PLUGIN_API VelmoEditor::close ()
{
#if SMTG_OS_LINUX
	// While the frame that lent the run loop is still there.
	FrameTimers::withdrawRunLoop (this);
#endif
	VST3Editor::close ();
}

} // namespace Dovren
