#include "editor/cairodevice.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/iviewlistener.h"

#if LINUX
#include "vstgui/lib/platform/linux/cairobitmap.h"
#include "vstgui/lib/platform/linux/x11platform.h"
#include <cairo/cairo-xcb.h>
#include <xcb/xcb.h>
#define ORVIK_X11_DEVICE 1
#endif

#include <vector>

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

// A bitmap whose pixels live in a pixmap of the X server. cairo answers no size for a surface
// that is not an image, so the size is kept here.
class ServerBitmap : public Cairo::Bitmap
{
public:
	ServerBitmap (const Cairo::SurfaceHandle& pixmap, const CPoint& size, double scaleFactor)
	: Cairo::Bitmap (pixmap), pixelSize (size)
	{
		setScaleFactor (scaleFactor);
	}
	const CPoint& getSize () const override { return pixelSize; }

private:
	CPoint pixelSize;
};

// A server copy of a platform bitmap held in a client image; null where that cannot be made.
SharedPointer<ServerBitmap> copyToServer (cairo_surface_t* root, IPlatformBitmap& bitmap)
{
	auto* image = dynamic_cast<Cairo::Bitmap*> (&bitmap);
	if (!image || dynamic_cast<ServerBitmap*> (&bitmap))
		return nullptr;
	cairo_surface_t* source = image->getSurface ();
	if (!source || cairo_surface_get_type (source) != CAIRO_SURFACE_TYPE_IMAGE)
		return nullptr;
	const int width = cairo_image_surface_get_width (source), height = cairo_image_surface_get_height (source);
	cairo_surface_t* pixmap = cairo_surface_create_similar (root, CAIRO_CONTENT_COLOR_ALPHA, width, height);
	if (cairo_surface_status (pixmap) != CAIRO_STATUS_SUCCESS)
	{
		cairo_surface_destroy (pixmap);
		return nullptr;
	}
	cairo_t* cr = cairo_create (pixmap);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface (cr, source, 0., 0.);
	cairo_paint (cr);
	cairo_destroy (cr);
	cairo_surface_flush (pixmap);
	return makeOwned<ServerBitmap> (Cairo::SurfaceHandle (pixmap), CPoint (width, height),
	                                bitmap.getScaleFactor ());
}

void moveBackgroundToServer (cairo_surface_t* root, CView* view)
{
	CBitmap* background = view->getDrawBackground ();
	if (!background)
		return;
	SharedPointer<CBitmap> copy;
	for (const auto& platform : *background)
	{
		auto server = platform ? copyToServer (root, *platform) : nullptr;
		if (!server)
			return; // all or nothing: a partial copy would lose scale factors
		if (!copy)
			copy = makeOwned<CBitmap> (PlatformBitmapPtr (server));
		else if (!copy->addBitmap (server))
			return;
	}
	if (copy)
		view->setBackground (copy);
}
#endif

// One stateless listener serves every frame: it only waits for the frame to be attached, which
// happens right after VSTGUI has opened the platform frame and with it the X connection.
struct OpenListener : ViewListenerAdapter
{
	void viewAttached (CView* view) override
	{
		registerCairoDevice ();
		moveBackgroundsToServer (view->asViewContainer () ? view->asViewContainer ()->getFrame () : nullptr);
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

void moveBackgroundsToServer (CFrame* frame)
{
#if ORVIK_X11_DEVICE
	xcb_connection_t* connection = X11::RunLoop::instance ().getXcbConnection ();
	if (!frame || !connection || xcb_connection_has_error (connection))
		return;
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
	xcb_visualtype_t* visual = screen ? rootVisual (screen) : nullptr;
	if (!visual)
		return;
	// Pixmaps are made as the like of a surface on the root window, for its screen and depths.
	cairo_surface_t* root = cairo_xcb_surface_create (connection, screen->root, visual, 1, 1);
	std::vector<CViewContainer*> containers;
	frame->getChildViewsOfType<CViewContainer> (containers, true);
	moveBackgroundToServer (root, frame);
	for (CViewContainer* container : containers)
		moveBackgroundToServer (root, container);
	cairo_surface_destroy (root);
#else
	(void)frame;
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
	{
		registerCairoDevice ();
		moveBackgroundsToServer (frame);
	}
	else
		frame->registerViewListener (&openListener);
}

} // namespace Dovren
