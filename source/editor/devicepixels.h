// Whether a drawing context's transform maps view units onto device pixels by one uniform scale
// and a shift: only then are device pixels square in view units, and a picture rendered in device
// pixels can be copied one to one (the glass, the lamp's image, the LED's pictures).
#pragma once

#include "vstgui/lib/cgraphicstransform.h"

namespace Dovren {

inline bool keepsDevicePixelsSquare (const VSTGUI::CGraphicsTransform& t)
{
	return t.m12 == 0. && t.m21 == 0. && t.m11 == t.m22 && t.m11 > 0.;
}

} // namespace Dovren
