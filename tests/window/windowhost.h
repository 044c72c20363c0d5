// A small VST3 host for the editor in a real X11 window: what the window tests, the screenshot
// script and the UI load measurement share.
//
//   HostRunLoop    the host's Linux::IRunLoop: file-descriptor handlers and timers, dispatched by
//                  run/runFor on the thread that calls them (the user-interface thread).
//   EditorWindow   a top-level X window (the host's own connection) with the plug-in view
//                  embedded in it; also the view's IPlugFrame, which hands out the run loop.
//   PluginInstance the processor and the controller, statically linked, connected to each other,
//                  with the data-exchange queue served by the test host context. startAudio runs
//                  the processor on its own thread in real time; pump (on the UI thread) delivers
//                  the scope blocks and the output parameters to the controller, as a host does.
// The caller enters the module (ModuleEntry) once before the first instance, and points VSTGUI at
// the bundle's resources with useBundleResources.
#pragma once

#include "controller/controller.h"
#include "support/testhost.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;
struct _cairo_device;
namespace VSTGUI { class VST3Editor; }

namespace Dovren::Test {

// Makes VSTGUI load bitmaps and the UI description from <bundle>/Contents/Resources.
void useBundleResources (const std::string& bundlePath);

class HostRunLoop : public Steinberg::U::ImplementsNonDestroyable<
                        Steinberg::U::Directly<Steinberg::Linux::IRunLoop>>
{
public:
	HostRunLoop ();
	~HostRunLoop ();

	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    Steinberg::Linux::FileDescriptor fd) override;
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval milliseconds) override;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

	// Dispatches ready descriptors and due timers for the given time. idle, when set, runs every
	// 10 ms (the host's own work: data delivery, its X events).
	void runFor (std::chrono::milliseconds duration);
	std::function<void ()> idle;

	std::size_t timerCount () const { return timers.size (); }
	std::size_t eventHandlerCount () const { return handlers.size (); }
	// Timers registered with exactly this interval (VSTGUI's 16 ms timers, say).
	std::size_t timerCount (Steinberg::Linux::TimerInterval milliseconds) const;

private:
	using Clock = std::chrono::steady_clock;
	struct Timer
	{
		Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
		Steinberg::Linux::TimerInterval interval;
		Clock::time_point due;
		std::uint64_t id;
	};
	struct Handler
	{
		Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
		Steinberg::Linux::FileDescriptor fd;
		std::uint64_t id;
	};
	void dispatchOnce (Clock::time_point until);
	static constexpr std::chrono::milliseconds kIdlePeriod {10};
	Clock::time_point nextIdle {};

	std::vector<Timer> timers;
	std::vector<Handler> handlers;
	std::uint64_t nextId = 1;
};

// The host's own X display connection, opened from $DISPLAY.
class HostDisplay
{
public:
	HostDisplay ();
	~HostDisplay ();
	HostDisplay (const HostDisplay&) = delete;
	HostDisplay& operator= (const HostDisplay&) = delete;

	bool ok () const { return connection != nullptr; }
	xcb_connection_t* connection = nullptr;
	std::uint32_t root = 0;
	std::uint32_t rootVisual = 0;
	_cairo_device* cairoDevice = nullptr; // cairo's device for this connection, once screenshots used it
	// Reads and drops pending events, as a host's event loop would.
	void drainEvents ();
};

class EditorWindow : public Steinberg::U::ImplementsNonDestroyable<Steinberg::U::Directly<Steinberg::IPlugFrame>>
{
	using FrameBase = Steinberg::U::ImplementsNonDestroyable<Steinberg::U::Directly<Steinberg::IPlugFrame>>;

public:
	EditorWindow (HostDisplay& display, HostRunLoop& runLoop);
	~EditorWindow ();

	// Creates the window at the view's size, maps it and attaches the view. False when any step
	// fails (the view is then released).
	bool open (Steinberg::IPlugView* view, const char* title);
	// Detaches and releases the view and destroys the window.
	void close ();
	bool isOpen () const { return view != nullptr; }

	Steinberg::IPlugView* plugView () const { return view; }
	VSTGUI::VST3Editor* editor () const;
	Steinberg::ViewRect viewSize () const;
	std::uint32_t windowId () const { return window; }
	// The window's size as the X server has it.
	bool windowGeometry (int& width, int& height) const;
	// The window's contents as the X server shows them, written as PNG.
	bool screenshot (const std::string& path) const;

	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

private:
	HostDisplay& display;
	HostRunLoop& runLoop;
	Steinberg::IPlugView* view = nullptr;
	std::uint32_t window = 0;
};

class PluginInstance
{
public:
	// The host offers the data-exchange API unless told otherwise.
	explicit PluginInstance (HostFeatures features = {true, false});
	~PluginInstance ();
	PluginInstance (const PluginInstance&) = delete;
	PluginInstance& operator= (const PluginInstance&) = delete;

	bool ok () const { return ready; }
	OrvikVelmoController* controller () const { return editController; }
	// The processor, for a test that processes on its own thread while startAudio is not running.
	Steinberg::Vst::IComponent& processorComponent () const { return *component; }
	Steinberg::Vst::IAudioProcessor& audioProcessor () const { return *processor; }

	// The editor as the host asks for it; the caller owns the returned reference.
	Steinberg::IPlugView* createEditor ();
	// The lamp's display mode, set the way a host restores a project: through setState.
	bool restoreDisplayMode (std::int32_t mode);
	// A knob moved by the host (automation): the controller's value and the processor's input.
	void setKnob (Steinberg::Vst::ParamID id, int step);

	// Runs the processor on its own thread, in real time, on a music-like stereo test signal.
	void startAudio ();
	void stopAudio ();
	std::uint64_t audioBlocks () const { return blocksProcessed.load (); }
	// UI-thread work of a host: delivers scope blocks and the meter parameters to the controller.
	void pump ();

private:
	void audioLoop ();
	Steinberg::FUnknown* hostContext () const;

	std::unique_ptr<TestHost> host;
	Steinberg::IPtr<Steinberg::Vst::IComponent> component;
	Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
	OrvikVelmoController* editController = nullptr;
	Steinberg::IPtr<Steinberg::Vst::IEditController> controllerRef;
	bool ready = false;

	std::thread audio;
	std::atomic<bool> running {false};
	std::atomic<std::uint64_t> blocksProcessed {0};
	static constexpr int kKnobs = 3;
	std::atomic<int> knobSteps[kKnobs] {{0}, {0}, {0}};
	std::atomic<double> meters[2] {{-1.0}, {-1.0}}; // lamp level, output peak; -1 none yet
};

} // namespace Dovren::Test
