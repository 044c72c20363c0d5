// orvik_windowhost: the editor in a real window with audio flowing, for pictures and for
// measuring the user-interface thread's load. Run it on an X server (tests/window/with-xvfb.sh).
//
//   orvik_windowhost shot MODE ZOOM OUT.png [SECONDS]
//       one screenshot of the editor (MODE 0 scope, 1 waterfall, 2 spectrum; ZOOM e.g. 0.75)
//       after SECONDS (default 2) of audio
//   orvik_windowhost uiload [SECONDS]
//       CPU time that the UI thread and the X server spend per second of wall time, and the
//       lamp's frames per second, with the editor open and audio flowing, for each display mode
//       at 75 % and 125 % zoom, measured over SECONDS (default 5) after one second of warm-up
// ORVIK_BUNDLE overrides the bundle whose resources are used; ORVIK_NO_AUDIO=1 keeps the audio
// thread off (to profile the editor at rest); ORVIK_XSERVER_PID names the X server process whose
// CPU time the load report adds (with-xvfb.sh sets it).
#include "windowhost.h"

#include "editor/lampview.h"
#include "processor/orvikids.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/plugin-bindings/vst3editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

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

// CPU time (user and system) of another process so far, from /proc; -1 when it cannot be read.
double processCpuSeconds (long pid)
{
	if (pid <= 0)
		return -1.;
	const std::string path = "/proc/" + std::to_string (pid) + "/stat";
	FILE* f = std::fopen (path.c_str (), "r");
	if (!f)
		return -1.;
	char buffer[1024] {};
	const size_t n = std::fread (buffer, 1, sizeof (buffer) - 1, f);
	std::fclose (f);
	buffer[n] = 0;
	// The command name in parentheses may hold spaces: the fields count from its closing one.
	const char* p = std::strrchr (buffer, ')');
	unsigned long utime = 0, stime = 0;
	if (!p || std::sscanf (p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
		return -1.;
	return double (utime + stime) / double (sysconf (_SC_CLK_TCK));
}

// Counts the lamp's repaints: an empty, transparent view over the lamp, drawn by its container
// whenever the lamp's area is, since both share the dirty region.
class DrawCounter : public VSTGUI::CView
{
public:
	explicit DrawCounter (const VSTGUI::CRect& size) : CView (size)
	{
		setTransparency (true);
		setMouseEnabled (false);
	}
	void draw (VSTGUI::CDrawContext*) override { ++count; }
	std::uint64_t count = 0;
};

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
		if (!window.open (view, "OrvikVelmo"))
			return false;
		countLampDraws ();
		return true;
	}
	void countLampDraws ()
	{
		auto* editor = window.editor ();
		auto* frame = editor ? editor->getFrame () : nullptr;
		if (!frame)
			return;
		std::vector<LampView*> lamps;
		frame->getChildViewsOfType<LampView> (lamps, true);
		if (lamps.empty ())
			return;
		auto* parent = lamps.front ()->getParentView () ? lamps.front ()->getParentView ()->asViewContainer () : nullptr;
		if (!parent)
			return;
		counter = new DrawCounter (lamps.front ()->getViewSize ());
		parent->addView (counter);
	}
	std::uint64_t lampDraws () const { return counter ? counter->count : 0; }
	DrawCounter* counter = nullptr; // owned by its container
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

struct Load
{
	double ui, xserver, fps; // per cent of a core, per cent of a core (-1 unknown), frames per second
};

// UI-thread and X-server CPU time per second of wall time and the lamp's repaints per second
// over the given time, after a second of warm-up. The X server's time has the resolution of
// the kernel's clock ticks (10 ms), fine over seconds.
Load measure (Session& s, double seconds, long xserver)
{
	s.runLoop.runFor (std::chrono::milliseconds (1000));
	const double cpu0 = threadCpuSeconds (), x0 = processCpuSeconds (xserver), wall0 = wallSeconds ();
	const std::uint64_t draws0 = s.lampDraws ();
	s.runLoop.runFor (std::chrono::milliseconds (int (seconds * 1000)));
	const double wall = wallSeconds () - wall0, x1 = processCpuSeconds (xserver);
	return {100.0 * (threadCpuSeconds () - cpu0) / wall, x0 >= 0. && x1 >= 0. ? 100.0 * (x1 - x0) / wall : -1.,
	        double (s.lampDraws () - draws0) / wall};
}

void printLoad (const char* mode, double zoom, const Load& load, const char* note)
{
	if (load.xserver >= 0.)
		std::printf ("%-10s %5.0f%% %8.2f%% %8.2f%% %8.2f%% %6.1f%s\n", mode, zoom * 100, load.ui, load.xserver,
		             load.ui + load.xserver, load.fps, note);
	else
		std::printf ("%-10s %5.0f%% %8.2f%% %9s %9s %6.1f%s\n", mode, zoom * 100, load.ui, "-", "-", load.fps, note);
	std::fflush (stdout);
}

int uiload (double seconds)
{
	const char* pid = std::getenv ("ORVIK_XSERVER_PID");
	const long xserver = pid ? std::atol (pid) : 0;
	std::printf ("CPU per second of wall time, editor open, audio flowing (%.0f s each)\n", seconds);
	std::printf ("%-10s %6s %9s %9s %9s %6s\n", "mode", "zoom", "UI", "X server", "sum", "fps");
	for (double zoom : {0.75, 1.25})
		for (int mode = 0; mode < 3; ++mode)
		{
			Session s;
			if (!s.open (mode, zoom))
			{
				std::fprintf (stderr, "orvik_windowhost: could not open the editor\n");
				return 1;
			}
			printLoad (kModes[mode], zoom, measure (s, seconds, xserver), "");
		}
	// The floor: the same host and editor without audio, where the lamp has nothing to redraw.
	Session s;
	if (!s.open (0, 0.75, false))
		return 1;
	printLoad ("scope", 0.75, measure (s, seconds, xserver), "  (no audio: host and editor at rest)");
	return 0;
}

} // namespace

int main (int argc, char** argv)
{
	const std::string command = argc > 1 ? argv[1] : "";
	// The plug-in is linked into this program, so VSTGUI, looking for the bundle three folders
	// above the module's file, finds the main program's empty name and prints "Could not
	// determine bundle location."; the resource path is then set from the bundle just below.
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
