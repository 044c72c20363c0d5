// Keeps VSTGUI's X11 run loop in charge of cairo's per-connection device, so that an editor can be
// opened again after the last one has closed.
//
// When the last editor closes, VSTGUI's X11 run loop finishes the cairo device that was handed to
// RunLoop::setDevice and then disconnects from the X server. VSTGUI 4.13 itself never hands it one,
// so cairo's xcb backend keeps its device for the connection in its global cache, keyed by the
// connection's address. The next editor opens a new connection, which malloc often places at the
// same address: cairo_xcb_surface_create then finds the stale entry and crashes on freed memory.
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <cstdint>
#include <memory>

namespace VSTGUI { class CFrame; class CBitmap; }
typedef struct _cairo_surface cairo_surface_t;

namespace Dovren {

// Arranges that once the frame is open on X11, the cairo device of VSTGUI's connection is handed to
// the run loop, which then finishes it before it disconnects. Safe to call any number of times for
// the same frame, and before the frame is open; does nothing on other platforms.
void registerCairoDeviceOnOpen (VSTGUI::CFrame* frame);

// The registration itself: hands the device of the run loop's current X connection to the run
// loop. Does nothing while there is no connection.
void registerCairoDevice ();

// Gives every view container below the frame (and the frame) whose background is a bitmap a copy
// of it held by the X server, one pixmap per scale factor. cairo's X back end writes an image
// source down the connection each time it is drawn, so without this every repaint sends the
// whole panel (over a megabyte) to the server, however small the repainted area; from a pixmap,
// the server copies the pixels itself. Called once the frame is open; does nothing without an X
// connection, and leaves backgrounds that already live on the server as they are.
void moveBackgroundsToServer (VSTGUI::CFrame* frame);

// A copy of the bitmap held by the X server, for a picture drawn many times; null without an X
// connection or where the bitmap's pixels do not live in client images.
VSTGUI::SharedPointer<VSTGUI::CBitmap> serverCopy (VSTGUI::CBitmap& bitmap);

// A pixmap of the X server whose pixels are shared memory of this process (MIT-SHM), with alpha:
// what is written into pixels () is what the server draws from the pixmap, without a request
// that carries them.
class SharedPixmap
{
public:
	// Null without an X connection, or where the server shares no pixmaps or has no visual with
	// alpha. The bitmap draws the pixmap at the given scale factor (pixels per unit).
	static std::unique_ptr<SharedPixmap> create (int width, int height, double scaleFactor);
	~SharedPixmap ();
	SharedPixmap (const SharedPixmap&) = delete;
	SharedPixmap& operator= (const SharedPixmap&) = delete;

	// Premultiplied ARGB, row after row without padding.
	std::uint32_t* pixels () const;
	VSTGUI::CBitmap* bitmap () const;
	// Returns once the server has carried out every request sent before, so that the pixels can
	// be written without changing a picture that it is still drawing from.
	void waitForServer () const;
	// Tells cairo that the pixels were written, before the bitmap is drawn again.
	void changed () const;

private:
	struct Impl;
	explicit SharedPixmap (std::unique_ptr<Impl> impl);
	std::unique_ptr<Impl> impl;
};

} // namespace Dovren
