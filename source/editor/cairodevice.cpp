#include "editor/cairodevice.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/iviewlistener.h"

#if LINUX
#include "vstgui/lib/platform/linux/x11platform.h"
#include <cairo/cairo-xcb.h>
#include <xcb/xcb.h>
#define ORVIK_X11_DEVICE 1
#endif

namespace Dovren {

using namespace VSTGUI;

namespace {

// Marks a frame that already carries the listener: the editor may ask once per created view.
constexpr CViewAttributeID kRegisteredMark = 0x4f566364; // 'OVcd'

#if ORVIK_X11_DEVICE
xcb_visualtype_t* rootVisual (const xcb_screen_t* screen)
{
	for (auto d = xcb_screen_allowed_depths_iterator (screen); d.rem; xcb_depth_next (&d))
	{
		for (auto v = xcb_depth_visuals_iterator (d.data); v.rem; xcb_visualtype_next (&v))
		{
			if (v.data->visual_id == screen->root_visual)
				return v.data;
		}
	}
	return nullptr;
}
#endif

// One stateless listener serves every frame: it only waits for the frame to be attached, which
// happens right after VSTGUI has opened the platform frame and with it the X connection.
struct OpenListener : ViewListenerAdapter
{
	void viewAttached (CView* view) override
	{
		registerCairoDevice ();
		view->unregisterViewListener (this);
	}
	void viewWillDelete (CView* view) override { view->unregisterViewListener (this); }
};

OpenListener openListener;

} // namespace

void registerCairoDevice ()
{
#if ORVIK_X11_DEVICE
	auto& runLoop = X11::RunLoop::instance ();
	xcb_connection_t* connection = runLoop.getXcbConnection ();
	if (!connection || xcb_connection_has_error (connection))
		return;
	// cairo hands out its device for a connection only through a surface: a 1 x 1 surface on the
	// root window is enough, and nothing is drawn into it.
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
	if (!screen)
		return;
	xcb_visualtype_t* visual = rootVisual (screen);
	if (!visual)
		return;
	cairo_surface_t* surface = cairo_xcb_surface_create (connection, screen->root, visual, 1, 1);
	cairo_device_t* device = cairo_surface_get_device (surface);
	if (device && cairo_device_status (device) == CAIRO_STATUS_SUCCESS)
		runLoop.setDevice (device); // takes its own reference; a repeated call is a no-op
	cairo_surface_destroy (surface);
#endif
}

void registerCairoDeviceOnOpen (CFrame* frame)
{
	if (!frame)
		return;
	bool marked = false;
	if (frame->getAttribute (kRegisteredMark, marked) && marked)
		return;
	frame->setAttribute (kRegisteredMark, true);
	if (frame->isAttached ())
		registerCairoDevice ();
	else
		frame->registerViewListener (&openListener);
}

} // namespace Dovren
