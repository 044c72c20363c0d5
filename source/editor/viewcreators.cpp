#include "editor/viewcreators.h"

#include "vstgui/lib/cframe.h"

namespace Dovren {

void registerCustomViews ()
{
	VSTGUI::CFrame::kDefaultKnobMode = VSTGUI::kLinearMode;
}

} // namespace Dovren
