// Radial-gradient fill of a disc that works on every platform we build for. VSTGUI 4.13.3's cairo
// back end (Linux) accepts fillRadialGradient but draws nothing, which would leave the LED body
// and the lamp's glass invisible there; on Linux the disc is therefore painted as a stack of thin
// nested discs that add up to the gradient.
#pragma once

#include "vstgui/lib/vstguifwd.h"

namespace Dovren {

// `path` holds the disc (an ellipse over centre ± radius); the gradient's stops run from the
// centre (offset 0) to the rim (offset 1).
void fillRadialDisc (VSTGUI::CDrawContext* context, VSTGUI::CGraphicsPath* path,
                     const VSTGUI::CGradient& gradient, const VSTGUI::CPoint& centre,
                     VSTGUI::CCoord radius);

// The gradient's colour at an offset, interpolated linearly per channel between its two
// neighbouring stops (the end stops' colours beyond them).
VSTGUI::CColor gradientColourAt (const VSTGUI::CGradient& gradient, double offset);

} // namespace Dovren
