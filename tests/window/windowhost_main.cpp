// orvik_windowhost: the editor in a real window with audio flowing, for pictures and for
// measuring the user-interface thread's load. Run it on an X server (tests/window/with-xvfb.sh).
//
//   orvik_windowhost shot MODE ZOOM OUT.png [SECONDS]
//       one screenshot of the editor (MODE 0 scope, 1 waterfall, 2 spectrum; ZOOM e.g. 0.75)
//       after SECONDS (default 2) of audio
//   orvik_windowhost uiload [SECONDS]
//       CPU time that the UI thread spends per second of wall time, with the editor open and
//       audio flowing, for each display mode at 75 % and 125 % zoom, measured over SECONDS
//       (default 5) after one second of warm-up
// ORVIK_BUNDLE overrides the bundle whose resources are used; ORVIK_NO_AUDIO=1 keeps the audio
// thread off (to profile the editor at rest).
#include "windowhost.h"

#include "processor/orvikids.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <string>

extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();

using namespace Dovren;
using namespace Dovren::Test;

namespace {

const char* kModes[] = {"scope", "waterfall", "spectrum"};

double threadCpuSeconds ()
{
	timespec ts {};
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double wallSeconds ()
{
	timespec ts {};
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Session
{
	HostRunLoop runLoop;
	HostDisplay display;
	PluginInstance instance;
	EditorWindow window {display, runLoop};

	bool open (int mode, double zoom, bool audio = true)
	{
		if (!display.ok () || !instance.ok () || !instance.restoreDisplayMode (mode))
			return false;
		instance.setKnob (kSilkyHighsId, 24);
		instance.setKnob (kFocusedMidsId, 14);
		instance.setKnob (kTightBassId, 30);
		runLoop.idle = [this] {
			display.drainEvents ();
			instance.pump ();
		};
		if (audio && !std::getenv ("ORVIK_NO_AUDIO"))
			instance.startAudio ();
		auto* view = instance.createEditor ();
		if (auto* editor = dynamic_cast<VSTGUI::VST3Editor*> (view))
			editor->setZoomFactor (zoom); // as a host reopening a session saved at this zoom
		return window.open (view, "OrvikVelmo");
	}
	~Session ()
	{
		window.close ();
		instance.stopAudio ();
		runLoop.idle = nullptr;
	}
};

int shot (int mode, double zoom, const std::string& out, double seconds)
{
	Session s;
	if (!s.open (mode, zoom))
	{
		std::fprintf (stderr, "orvik_windowhost: could not open the editor\n");
		return 1;
	}
	s.runLoop.runFor (std::chrono::milliseconds (int (seconds * 1000)));
	if (!s.window.screenshot (out))
	{
		std::fprintf (stderr, "orvik_windowhost: could not write %s\n", out.c_str ());
		return 1;
	}
	return 0;
}

// UI-thread CPU time per second of wall time over the given time, after a second of warm-up.
double measure (Session& s, double seconds)
{
	s.runLoop.runFor (std::chrono::milliseconds (1000));
	const double cpu0 = threadCpuSeconds (), wall0 = wallSeconds ();
	s.runLoop.runFor (std::chrono::milliseconds (int (seconds * 1000)));
	return 100.0 * (threadCpuSeconds () - cpu0) / (wallSeconds () - wall0);
}

int uiload (double seconds)
{
	std::printf ("UI thread CPU per second of wall time, editor open, audio flowing (%.0f s each)\n", seconds);
	std::printf ("%-10s %8s %10s\n", "mode", "zoom", "cpu %");
	for (double zoom : {0.75, 1.25})
		for (int mode = 0; mode < 3; ++mode)
		{
			Session s;
			if (!s.open (mode, zoom))
			{
				std::fprintf (stderr, "orvik_windowhost: could not open the editor\n");
				return 1;
			}
			std::printf ("%-10s %7.0f%% %9.2f%%\n", kModes[mode], zoom * 100, measure (s, seconds));
			std::fflush (stdout);
		}
	// The floor: the same host and editor without audio, where the lamp has nothing to redraw.
	Session s;
	if (!s.open (0, 0.75, false))
		return 1;
	std::printf ("%-10s %7.0f%% %9.2f%%  (no audio: host and editor at rest)\n", "scope", 75.0, measure (s, seconds));
	return 0;
}

} // namespace

int main (int argc, char** argv)
{
	const std::string command = argc > 1 ? argv[1] : "";
	void* self = dlopen (nullptr, RTLD_NOW);
	if (!ModuleEntry (self))
		return 1;
	const char* bundle = std::getenv ("ORVIK_BUNDLE");
	useBundleResources (bundle && *bundle ? bundle : ORVIK_DEFAULT_BUNDLE);
	int result = 2;
	if (command == "shot" && argc >= 5)
		result = shot (std::atoi (argv[2]), std::atof (argv[3]), argv[4], argc > 5 ? std::atof (argv[5]) : 2.0);
	else if (command == "uiload")
		result = uiload (argc > 2 ? std::atof (argv[2]) : 5.0);
	else
		std::fprintf (stderr, "usage: orvik_windowhost shot MODE ZOOM OUT.png [SECONDS] | uiload [SECONDS]\n");
	ModuleExit ();
	return result;
}
