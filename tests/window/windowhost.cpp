/*
 * Stands in for a VST3 host on X11: it embeds the editor in a window, feeds the processor audio
 * and carries results to the controller. The run loop polls descriptors, then serves timers, then
 * the idle callback, on the thread that called runFor. The window doubles as the view's frame and
 * hands that run loop to the plug-in. Audio runs on a second thread, which exchanges knob steps
 * and meter values with the UI thread through atomics. A window must be closed before the display
 * and run loop it refers to are destroyed.
 */
#include "windowhost.h"

#include "processor/orvikids.h"
#include "processor/processor.h"
#include "support/hostblock.h"
#include "support/testhost.h"

#include "public.sdk/source/common/memorystream.h"
#include "base/source/fstreamer.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cairo/cairo-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <pthread.h>

namespace Dovren::Test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Needs VSTGUI's platform factory, so the module has to be entered first. After the module was
// left and entered again, the path has to be set anew.
void useBundleResources (const std::string& bundlePath)
{
	VSTGUI::getPlatformFactory ().asLinuxFactory ()->setResourcePath (bundlePath + "/Contents/Resources/");
}

//------------------------------------------------------------------------------------------------
HostRunLoop::HostRunLoop () = default;
HostRunLoop::~HostRunLoop () = default;

tresult PLUGIN_API HostRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
	if (!handler)
		return kInvalidArgument;
	// The entry holds a reference to the handler until it is unregistered. The same handler may be
	// registered for several descriptors; each entry gets its own id.
	handlers.push_back ({handler, fd, nextId++});
	return kResultTrue;
}

// Removes one entry, the earliest registered for this handler, so a handler with two entries needs
// two calls.
tresult PLUGIN_API HostRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	auto it = std::find_if (handlers.begin (), handlers.end (), [&] (const Handler& h) { return h.handler == handler; });
	if (it == handlers.end ())
		return kInvalidArgument;
	handlers.erase (it);
	return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
	// A zero interval would be due again at once and keep poll from ever sleeping.
	if (!handler || ms == 0)
		return kInvalidArgument;
	timers.push_back ({handler, ms, Clock::now () + std::chrono::milliseconds (ms), nextId++});
	return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (), [&] (const Timer& t) { return t.handler == handler; });
	if (it == timers.end ())
		return kInvalidArgument;
	timers.erase (it);
	return kResultTrue;
}

std::size_t HostRunLoop::timerCount (Linux::TimerInterval ms) const
{
	return std::count_if (timers.begin (), timers.end (), [&] (const Timer& t) { return t.interval == ms; });
}

// Makes at least one pass, even for a duration of zero. The idle beat is kept in nextIdle between
// calls, so short slices in a row do not restart it. A slow handler can carry the call past its
// end time.
void HostRunLoop::runFor (std::chrono::milliseconds duration)
{
	const auto until = Clock::now () + duration;
	do
	{
		dispatchOnce (until);
		if (idle && Clock::now () >= nextIdle)
		{
			// The host's own work runs on a 10 ms beat, as a host's idle timer would: often enough
			// for the 16 ms editor frames, without a wake-up (and system calls) of its own per pass.
			nextIdle = Clock::now () + kIdlePeriod;
			idle ();
		}
	} while (Clock::now () < until);
}

void HostRunLoop::dispatchOnce (Clock::time_point until)
{
	// Sleep until a descriptor is ready, the next timer is due or the host's idle beat comes.
	auto wake = until;
	if (idle)
		wake = std::min (wake, nextIdle);
	for (auto& t : timers)
		wake = std::min (wake, t.due);
	// A snapshot in two parallel lists: ids[i] belongs to fds[i]. A handler registered during this
	// pass is polled from the next one on.
	std::vector<pollfd> fds;
	std::vector<std::uint64_t> ids;
	for (auto& h : handlers)
	{
		fds.push_back ({h.fd, POLLIN, 0});
		ids.push_back (h.id);
	}
	// Rounded up: poll counts whole milliseconds, and rounding down would spin through the last
	// one before every deadline.
	const auto wait = std::chrono::ceil<std::chrono::milliseconds> (wake - Clock::now ()).count ();
	// A deadline already past gives a negative wait, which is raised to 0: poll would take a
	// negative timeout as "wait without limit".
	poll (fds.data (), fds.size (), static_cast<int> (std::max<long long> (0, wait)));

	// A handler or timer may unregister others (or itself) while it runs: each one is looked up
	// by its id again before it is called, and held by a reference while it runs.
	for (std::size_t i = 0; i < fds.size (); ++i)
	{
		// poll reports POLLHUP and POLLERR without being asked. They go to the handler too, since
		// ignoring them would make poll return at once on pass after pass.
		if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
			continue;
		auto it = std::find_if (handlers.begin (), handlers.end (), [&] (const Handler& h) { return h.id == ids[i]; });
		if (it == handlers.end ())
			continue;
		IPtr<Linux::IEventHandler> handler = it->handler;
		handler->onFDIsSet (fds[i].fd);
	}
	// Read after the descriptor handlers ran, so a timer that fell due meanwhile is served in this
	// pass.
	const auto now = Clock::now ();
	std::vector<std::uint64_t> due;
	for (auto& t : timers)
		if (t.due <= now)
			due.push_back (t.id);
	for (auto id : due)
	{
		auto it = std::find_if (timers.begin (), timers.end (), [&] (const Timer& t) { return t.id == id; });
		if (it == timers.end ())
			continue;
		// Counted from now, not from the missed deadline: a 16 ms timer served 40 ms late fires
		// once and is next due 16 ms later, without a burst. Set before onTimer, which may change
		// the list and leave the iterator invalid.
		it->due = now + std::chrono::milliseconds (it->interval);
		IPtr<Linux::ITimerHandler> handler = it->handler;
		handler->onTimer ();
	}
}

//------------------------------------------------------------------------------------------------
HostDisplay::HostDisplay ()
{
	int screenNumber = 0;
	connection = xcb_connect (nullptr, &screenNumber);
	// xcb_connect returns an object even when it fails, and that object must still be
	// disconnected. The null pointer afterwards is what ok () tests.
	if (xcb_connection_has_error (connection))
	{
		xcb_disconnect (connection);
		connection = nullptr;
		return;
	}
	// Steps to the screen that the display name selected: for screen 1 the loop advances once from
	// the first.
	auto it = xcb_setup_roots_iterator (xcb_get_setup (connection));
	for (int i = 0; i < screenNumber && it.rem; ++i)
		xcb_screen_next (&it);
	root = it.data->root;
	rootVisual = it.data->root_visual;
}

HostDisplay::~HostDisplay ()
{
	if (cairoDevice)
	{
		// Finishing makes cairo let go of its server resources while the connection still exists;
		// the destroy then drops the reference that screenshot kept.
		cairo_device_finish (cairoDevice);
		cairo_device_destroy (cairoDevice);
	}
	if (connection)
		xcb_disconnect (connection);
}

void HostDisplay::drainEvents ()
{
	if (!connection)
		return;
	// Does not block: it ends when no event is waiting. The caller owns the events, and left
	// unread they would pile up in the connection's queue.
	while (xcb_generic_event_t* event = xcb_poll_for_event (connection))
		free (event);
}

//------------------------------------------------------------------------------------------------
EditorWindow::EditorWindow (HostDisplay& display, HostRunLoop& runLoop) : display (display), runLoop (runLoop) {}

EditorWindow::~EditorWindow () { close (); }

tresult PLUGIN_API EditorWindow::queryInterface (const TUID iid, void** obj)
{
	// VSTGUI asks the view's frame for the host's run loop.
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
	{
		// The pointer handed out carries a reference, as queryInterface requires. The run loop is
		// not destroyed by its count, so its lifetime stays with whoever declared it.
		runLoop.addRef ();
		*obj = static_cast<Linux::IRunLoop*> (&runLoop);
		return kResultTrue;
	}
	return FrameBase::queryInterface (iid, obj);
}

// Accepts just the view now shown. The X window changes first, then onSize lets the view follow,
// and the view's answer becomes the result.
tresult PLUGIN_API EditorWindow::resizeView (IPlugView* v, ViewRect* newSize)
{
	if (!v || v != view || !newSize || !window)
		return kInvalidArgument;
	const uint32_t size[] = {uint32_t (newSize->getWidth ()), uint32_t (newSize->getHeight ())};
	xcb_configure_window (display.connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
	xcb_flush (display.connection);
	return view->onSize (newSize);
}

bool EditorWindow::open (IPlugView* v, const char* title)
{
	close ();
	if (!v || !display.ok ())
		return false;
	// From here the window owns the caller's reference, and close releases it, on the failure
	// paths below as well.
	view = v;
	ViewRect r {};
	if (view->getSize (&r) != kResultTrue || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
	{
		close ();
		return false;
	}
	window = xcb_generate_id (display.connection);
	// X takes the values in the order of their mask bits: background pixel first, event mask
	// second.
	const uint32_t values[] = {0x202020u, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
	xcb_create_window (display.connection, XCB_COPY_FROM_PARENT, window, display.root, 0, 0,
	                   uint16_t (r.getWidth ()), uint16_t (r.getHeight ()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
	                   display.rootVisual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
	xcb_change_property (display.connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
	                     uint32_t (std::strlen (title)), title);
	xcb_map_window (display.connection, window);
	xcb_flush (display.connection);
	// Set before attached, so that the view can already get the run loop from its frame while it
	// attaches.
	view->setFrame (this);
	// The window's id itself travels in the pointer argument, not the address of a variable.
	if (view->attached (reinterpret_cast<void*> (uintptr_t (window)), kPlatformTypeX11EmbedWindowID) != kResultTrue)
	{
		close ();
		return false;
	}
	// The embedder's part of XEmbed: the plug-in creates its window unmapped and leaves mapping
	// to the host (its _XEMBED_INFO says it wants to be mapped).
	auto* tree = xcb_query_tree_reply (display.connection, xcb_query_tree (display.connection, window), nullptr);
	if (tree)
	{
		for (int i = 0; i < xcb_query_tree_children_length (tree); ++i)
			xcb_map_window (display.connection, xcb_query_tree_children (tree)[i]);
		// The list of children lies inside the reply, so it is freed after the loop.
		free (tree);
	}
	xcb_flush (display.connection);
	return true;
}

// Works backwards from open: the view is removed while its parent window still exists, then loses
// its frame and its reference, and the window goes last. Both members are reset, so a second call,
// such as the destructor's, does nothing.
void EditorWindow::close ()
{
	if (view)
	{
		// Without a window, open gave up before attaching, so there is nothing to remove.
		if (window)
			view->removed ();
		view->setFrame (nullptr);
		view->release ();
		view = nullptr;
	}
	if (window)
	{
		xcb_destroy_window (display.connection, window);
		xcb_flush (display.connection);
		window = 0;
	}
}

VSTGUI::VST3Editor* EditorWindow::editor () const { return dynamic_cast<VSTGUI::VST3Editor*> (view); }

ViewRect EditorWindow::viewSize () const
{
	ViewRect r {};
	if (view)
		view->getSize (&r);
	return r;
}

bool EditorWindow::windowGeometry (int& width, int& height) const
{
	if (!window)
		return false;
	// A round trip to the server, which handles a connection's requests in order: a resize sent
	// earlier by resizeView has been processed by then. On failure width and height stay
	// untouched.
	auto* reply = xcb_get_geometry_reply (display.connection, xcb_get_geometry (display.connection, window), nullptr);
	if (!reply)
		return false;
	width = reply->width;
	height = reply->height;
	free (reply);
	return true;
}

bool EditorWindow::screenshot (const std::string& path) const
{
	if (!window)
		return false;
	// The editor's own window, embedded in ours: read it with its own visual, since the server
	// leaves an inferior of another depth undefined in a picture of its parent.
	xcb_connection_t* c = display.connection;
	auto* tree = xcb_query_tree_reply (c, xcb_query_tree (c, window), nullptr);
	if (!tree)
		return false;
	// The first child is taken as the editor; with nothing embedded the host's own window is read.
	const xcb_window_t source = xcb_query_tree_children_length (tree) > 0 ? xcb_query_tree_children (tree)[0] : window;
	free (tree);
	auto* attributes = xcb_get_window_attributes_reply (c, xcb_get_window_attributes (c, source), nullptr);
	auto* geometry = xcb_get_geometry_reply (c, xcb_get_geometry (c, source), nullptr);
	if (!attributes || !geometry)
	{
		free (attributes);
		free (geometry);
		return false;
	}
	const xcb_visualid_t visualId = attributes->visual;
	const int w = geometry->width, h = geometry->height;
	free (attributes);
	free (geometry);
	xcb_visualtype_t* visual = nullptr;
	// The attributes give just the visual's id, while cairo needs its full record, so the screens
	// and depths are searched for it. The record belongs to the connection's setup data and is not
	// freed here.
	for (auto s = xcb_setup_roots_iterator (xcb_get_setup (c)); s.rem && !visual; xcb_screen_next (&s))
		for (auto d = xcb_screen_allowed_depths_iterator (s.data); d.rem && !visual; xcb_depth_next (&d))
			for (auto v = xcb_depth_visuals_iterator (d.data); v.rem; xcb_visualtype_next (&v))
				if (v.data->visual_id == visualId)
				{
					visual = v.data;
					break;
				}
	if (!visual)
		return false;
	cairo_surface_t* surface = cairo_xcb_surface_create (c, source, visual, w, h);
	cairo_surface_t* image = cairo_image_surface_create (CAIRO_FORMAT_RGB24, w, h);
	cairo_t* cr = cairo_create (image);
	cairo_set_source_surface (cr, surface, 0, 0);
	cairo_paint (cr);
	cairo_destroy (cr);
	const bool written = cairo_surface_write_to_png (image, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (image);
	// cairo caches a device per connection until it is finished: keep it, and finish it before
	// this connection closes (the very fault this host exists to catch in the editor).
	if (!display.cairoDevice)
		display.cairoDevice = cairo_device_reference (cairo_surface_get_device (surface));
	// Comes after the device was referenced: cairo_surface_get_device lends its pointer without a
	// reference of its own.
	cairo_surface_destroy (surface);
	return written;
}

//------------------------------------------------------------------------------------------------
FUnknown* PluginInstance::hostContext () const
{
	return static_cast<Vst::IHostApplication*> (static_cast<Vst::HostApplication*> (host.get ()));
}

// Follows the VST3 order: create, initialize, connect, hand over the state, set up, activate. A
// return on the way leaves ready false, which ok () reports.
PluginInstance::PluginInstance (HostFeatures features) : host (std::make_unique<TestHost> (features))
{
	FUnknown* p = OrvikVelmoProcessor::createInstance (nullptr);
	FUnknown* c = OrvikVelmoController::createInstance (nullptr);
	component = U::cast<IComponent> (p);
	processor = U::cast<IAudioProcessor> (p);
	controllerRef = U::cast<IEditController> (c);
	// The casts took references of their own, so the ones from creation are dropped and the IPtr
	// members remain as owners. editController is a plain pointer that controllerRef keeps alive.
	p->release ();
	c->release ();
	editController = dynamic_cast<OrvikVelmoController*> (controllerRef.get ());
	if (!component || !processor || !editController)
		return;
	if (component->initialize (hostContext ()) != kResultOk ||
	    editController->initialize (hostContext ()) != kResultOk)
		return;
	host->setDataExchangeReceiver (editController->unknownCast ());
	auto pc = U::cast<IConnectionPoint> (component);
	auto cc = U::cast<IConnectionPoint> (controllerRef);
	if (pc && cc)
	{
		pc->connect (cc);
		cc->connect (pc);
	}
	MemoryStream state;
	if (component->getState (&state) == kResultOk)
	{
		// getState leaves the stream at its end; without the rewind the controller would find
		// nothing to read.
		state.seek (0, IBStream::kIBSeekSet, nullptr);
		editController->setComponentState (&state);
	}
	SpeakerArrangement stereo = SpeakerArr::kStereo;
	processor->setBusArrangements (&stereo, 1, &stereo, 1);
	// Has to precede activation. The 512 samples are the largest block announced, so audioLoop's
	// blocks must not exceed them.
	ProcessSetup setup {kRealtime, kSample32, 512, 48000.0};
	processor->setupProcessing (setup);
	ready = component->setActive (true) == kResultOk;
}

// The audio thread ends first, so that no process call overlaps deactivation; then the steps of
// the constructor are undone in reverse.
PluginInstance::~PluginInstance ()
{
	stopAudio ();
	if (!component)
		return;
	if (ready)
		component->setActive (false);
	auto pc = U::cast<IConnectionPoint> (component);
	auto cc = U::cast<IConnectionPoint> (controllerRef);
	if (pc && cc)
	{
		pc->disconnect (cc);
		cc->disconnect (pc);
	}
	if (editController)
		editController->terminate ();
	component->terminate ();
}

IPlugView* PluginInstance::createEditor () { return editController ? editController->createView (ViewType::kEditor) : nullptr; }

// Writes two little-endian 32-bit integers, 1 and the mode, which must match what the controller's
// setState reads. The final comparison makes a mode that the controller did not take over count as
// failure.
bool PluginInstance::restoreDisplayMode (std::int32_t mode)
{
	MemoryStream stream;
	IBStreamer out (&stream, kLittleEndian);
	out.writeInt32 (1);
	out.writeInt32 (mode);
	stream.seek (0, IBStream::kIBSeekSet, nullptr);
	return editController->setState (&stream) == kResultOk && editController->displayMode == mode;
}

// The id doubles as the index, so knobs are ids 0 to 2 and others are ignored. Step 24 becomes 24
// / 40 = 0.6. The controller changes at once, the processor when the audio thread starts its next
// block.
void PluginInstance::setKnob (ParamID id, int step)
{
	if (id >= kKnobs)
		return;
	knobSteps[id] = step;
	editController->setParamNormalized (id, step / 40.0);
}

void PluginInstance::startAudio ()
{
	if (!ready || running)
		return;
	// Set before the thread starts, since audioLoop would otherwise end at its first test.
	running = true;
	processor->setProcessing (true);
	audio = std::thread ([this] {
		pthread_setname_np (pthread_self (), "orvik-audio"); // tells the threads apart in a profile
		audioLoop ();
	});
}

void PluginInstance::stopAudio ()
{
	if (!running)
		return;
	running = false;
	// The loop finishes its block and its sleep first, normally within about 11 ms. Processing is
	// switched off after the join, when no process call can be under way.
	audio.join ();
	processor->setProcessing (false);
}

void PluginInstance::audioLoop ()
{
	constexpr int kBlock = 512;
	constexpr double kRate = 48000.0;
	HostBlock block (*component, kBlock);
	// No knob is at step -1 initially, so the first block after a start sends the three values,
	// zeros included.
	int sentSteps[kKnobs] = {-1, -1, -1};
	std::uint64_t n = 0;
	std::uint32_t noise = 22222;
	auto next = std::chrono::steady_clock::now ();
	// 512 / 48000 s is about 10.67 ms, or nearly 94 blocks a second.
	const auto period = std::chrono::duration<double> (kBlock / kRate);
	while (running)
	{
		for (int k = 0; k < kKnobs; ++k)
		{
			const int s = knobSteps[k].load ();
			if (s != sentSteps[k])
			{
				block.addInput (ParamID (k), s / 40.0);
				sentSteps[k] = s;
			}
		}
		// A bass line, a mid chord and a bright, decaying hat: every band has something to show.
		for (int i = 0; i < kBlock; ++i, ++n)
		{
			const double t = n / kRate;
			const double beat = std::fmod (t, 0.5);
			// Unsigned arithmetic wraps by design, and the fixed start value gives the same noise
			// after each start. The upper 24 bits become a number from -0.5 to just under 0.5.
			noise = noise * 1664525u + 1013904223u;
			const double hat = (double (noise >> 8) / double (1u << 24) - 0.5) * std::exp (-beat * 40.0);
			const double bass = 0.35 * std::sin (2 * M_PI * 55.0 * t) * std::exp (-std::fmod (t, 1.0) * 2.0);
			const double mids = 0.12 * (std::sin (2 * M_PI * 440.0 * t) + std::sin (2 * M_PI * 554.37 * t) +
			                            std::sin (2 * M_PI * 659.25 * t));
			// The channels differ, so the signal is truly stereo. The left one peaks at no more
			// than 0.35 + 0.36 + 0.125 = 0.835, below full scale.
			const float l = float (bass + mids + 0.25 * hat), r = float (bass + 0.9 * mids - 0.2 * hat);
			block.in (0)[i] = l;
			block.in (1)[i] = r;
		}
		block.run (*processor, kBlock);
		// A block without a new output value leaves the previous one standing.
		if (auto v = block.lastOutput (kLampLevelId))
			meters[0] = *v;
		if (auto v = block.lastOutput (kOutputPeakId))
			meters[1] = *v;
		++blocksProcessed;
		// Advanced from the last deadline rather than from the present, so delays do not add up:
		// after a late block the following sleeps are shorter or return at once until the loop has
		// caught up.
		next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
		std::this_thread::sleep_until (next);
	}
}

// Belongs on the UI thread, usually as part of the run loop's idle work. Meter values wait in
// atomics, so between two calls a newer value replaces an older one.
void PluginInstance::pump ()
{
	if (!editController)
		return;
	host->sendMainThreadBlocks ();
	const double lamp = meters[0].load (), peak = meters[1].load ();
	// Negative means that no value has come yet. An unchanged value is skipped, which spares the
	// controller a needless update on each idle beat.
	if (lamp >= 0 && lamp != editController->getParamNormalized (kLampLevelId))
		editController->setParamNormalized (kLampLevelId, lamp);
	if (peak >= 0 && peak != editController->getParamNormalized (kOutputPeakId))
		editController->setParamNormalized (kOutputPeakId, peak);
}

} // namespace Dovren::Test
