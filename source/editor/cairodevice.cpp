#include "editor/cairodevice.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/iviewlistener.h"

#if LINUX
#include "vstgui/lib/platform/linux/cairobitmap.h"
#include "vstgui/lib/platform/linux/x11platform.h"
#include <cairo/cairo-xcb.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#define ORVIK_X11_DEVICE 1
#endif

#include <cstdlib>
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

SharedPointer<CBitmap> copyBitmapToServer (cairo_surface_t* root, CBitmap& bitmap)
{
	SharedPointer<CBitmap> copy;
	for (const auto& platform : bitmap)
	{
		auto server = platform ? copyToServer (root, *platform) : nullptr;
		if (!server)
			return nullptr; // all or nothing: a partial copy would lose scale factors
		if (!copy)
			copy = makeOwned<CBitmap> (PlatformBitmapPtr (server));
		else if (!copy->addBitmap (server))
			return nullptr;
	}
	return copy;
}

void moveBackgroundToServer (cairo_surface_t* root, CView* view)
{
	CBitmap* background = view->getDrawBackground ();
	if (!background)
		return;
	if (auto copy = copyBitmapToServer (root, *background))
		view->setBackground (copy);
}

// A surface on the root window of the run loop's X connection, of which server pixmaps are made
// as the like, for its screen and depths; null without a connection.
cairo_surface_t* rootSurface ()
{
	xcb_connection_t* connection = X11::RunLoop::instance ().getXcbConnection ();
	if (!connection || xcb_connection_has_error (connection))
		return nullptr;
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
	xcb_visualtype_t* visual = screen ? rootVisual (screen) : nullptr;
	if (!visual)
		return nullptr;
	return cairo_xcb_surface_create (connection, screen->root, visual, 1, 1);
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
	cairo_surface_t* root = frame ? rootSurface () : nullptr;
	if (!root)
		return;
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

SharedPointer<CBitmap> serverCopy (CBitmap& bitmap)
{
#if ORVIK_X11_DEVICE
	cairo_surface_t* root = rootSurface ();
	if (!root)
		return nullptr;
	auto copy = copyBitmapToServer (root, bitmap);
	cairo_surface_destroy (root);
	return copy;
#else
	(void)bitmap;
	return nullptr;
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

#if ORVIK_X11_DEVICE

struct SharedPixmap::Impl
{
	xcb_connection_t* connection {nullptr};
	xcb_shm_seg_t segment {0};
	xcb_pixmap_t pixmap {0};
	void* memory {nullptr};
	cairo_surface_t* surface {nullptr};
	SharedPointer<CBitmap> bitmap;

	~Impl ()
	{
		bitmap = nullptr;
		if (surface)
		{
			cairo_surface_finish (surface);
			cairo_surface_destroy (surface);
		}
		// The server's objects go with the connection if that is already closed.
		if (connection == X11::RunLoop::instance ().getXcbConnection () && !xcb_connection_has_error (connection))
		{
			if (pixmap)
				xcb_free_pixmap (connection, pixmap);
			if (segment)
				xcb_shm_detach (connection, segment);
			xcb_flush (connection);
		}
		if (memory)
			shmdt (memory);
	}
};

std::unique_ptr<SharedPixmap> SharedPixmap::create (int width, int height, double scaleFactor)
{
	xcb_connection_t* connection = X11::RunLoop::instance ().getXcbConnection ();
	if (!connection || xcb_connection_has_error (connection) || width <= 0 || height <= 0)
		return nullptr;
	// xcb shuts the connection down on a request of an extension that the server lacks (as a
	// remote display may), which would leave the whole editor undrawn: ask first.
	const xcb_query_extension_reply_t* extension = xcb_get_extension_data (connection, &xcb_shm_id);
	if (!extension || !extension->present)
		return nullptr;
	auto* version = xcb_shm_query_version_reply (connection, xcb_shm_query_version (connection), nullptr);
	const bool shared = version && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
	std::free (version);
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
	xcb_visualtype_t* visual = nullptr;
	for (auto d = xcb_screen_allowed_depths_iterator (screen); d.rem && !visual; xcb_depth_next (&d))
		if (d.data->depth == 32)
			for (auto v = xcb_depth_visuals_iterator (d.data); v.rem; xcb_visualtype_next (&v))
				if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
				    v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff)
				{
					visual = v.data;
					break;
				}
	if (!shared || !visual)
		return nullptr;

	auto impl = std::make_unique<Impl> ();
	impl->connection = connection;
	const std::size_t bytes = static_cast<std::size_t> (width) * height * 4;
	const int id = shmget (IPC_PRIVATE, bytes, IPC_CREAT | 0600);
	if (id < 0)
		return nullptr;
	impl->memory = shmat (id, nullptr, 0);
	if (impl->memory == reinterpret_cast<void*> (-1))
	{
		impl->memory = nullptr;
		shmctl (id, IPC_RMID, nullptr);
		return nullptr;
	}
	impl->segment = xcb_generate_id (connection);
	xcb_generic_error_t* error =
	    xcb_request_check (connection, xcb_shm_attach_checked (connection, impl->segment, id, 0));
	// Once both sides are attached the segment lives exactly as long as they keep it.
	shmctl (id, IPC_RMID, nullptr);
	if (error)
	{
		std::free (error);
		impl->segment = 0;
		return nullptr;
	}
	impl->pixmap = xcb_generate_id (connection);
	error = xcb_request_check (connection, xcb_shm_create_pixmap_checked (connection, impl->pixmap, screen->root,
	                                                                       width, height, 32, impl->segment, 0));
	if (error)
	{
		std::free (error);
		impl->pixmap = 0;
		return nullptr;
	}
	impl->surface = cairo_xcb_surface_create (connection, impl->pixmap, visual, width, height);
	if (cairo_surface_status (impl->surface) != CAIRO_STATUS_SUCCESS)
		return nullptr;
	impl->bitmap = makeOwned<CBitmap> (PlatformBitmapPtr (makeOwned<ServerBitmap> (
	    Cairo::SurfaceHandle (cairo_surface_reference (impl->surface)), CPoint (width, height), scaleFactor)));
	return std::unique_ptr<SharedPixmap> (new SharedPixmap (std::move (impl)));
}

void SharedPixmap::waitForServer () const
{
	std::free (xcb_get_input_focus_reply (impl->connection, xcb_get_input_focus (impl->connection), nullptr));
}

void SharedPixmap::changed () const
{
	cairo_surface_mark_dirty (impl->surface);
}

std::uint32_t* SharedPixmap::pixels () const
{
	return static_cast<std::uint32_t*> (impl->memory);
}

#else

struct SharedPixmap::Impl
{
};

std::unique_ptr<SharedPixmap> SharedPixmap::create (int, int, double)
{
	return nullptr;
}

void SharedPixmap::waitForServer () const {}
void SharedPixmap::changed () const {}
std::uint32_t* SharedPixmap::pixels () const
{
	return nullptr;
}

#endif

SharedPixmap::SharedPixmap (std::unique_ptr<Impl> i) : impl (std::move (i)) {}
SharedPixmap::~SharedPixmap () = default;

CBitmap* SharedPixmap::bitmap () const
{
#if ORVIK_X11_DEVICE
	return impl->bitmap;
#else
	return nullptr;
#endif
}

} // namespace Dovren
