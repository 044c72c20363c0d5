// The module's timers (Steinberg::Timer::create, through which the data-exchange handler's message
// road sends its blocks) for Linux hosts that hand the plug-in factory no run loop but offer a
// Linux::IRunLoop through each editor's IPlugFrame.
//
// Such a timer exists from its creation on, whether or not any run loop is there, and runs on the
// user-interface thread only while an editor is open: it is registered with the run loop of the
// earliest opened editor that is still open, moves to the next one's when that editor closes, and
// is unregistered when the last one closes, before that editor's frame goes. While no editor is
// open nothing runs it: the data-exchange queue then fills and its sender simply finds no free
// block. Everything here is for the user-interface thread.
#pragma once

#include "pluginterfaces/base/ftypes.h"

namespace Steinberg {
class Timer;
class ITimerCallback;
namespace Linux { class IRunLoop; }
} // namespace Steinberg

namespace Dovren::FrameTimers {

// The shortest interval a timer is registered with. The data-exchange handler asks for 1 ms, which
// a host's run loop need not serve and which would wake the host's user-interface thread a
// thousand times a second. The lamp looks for new blocks every 16 ms, so delivering them more often
// shows nothing sooner, and the queue's six blocks, sent about 60 times a second, leave about
// 100 ms of slack for a late run loop.
constexpr Steinberg::uint32 kShortestInterval = 16;

// Timer::create's function (InjectCreateTimerFunction): a started timer that calls the callback
// every interval (at least kShortestInterval) while an editor lends its run loop; the caller owns
// it. Null for a null callback or an interval of 0.
Steinberg::Timer* create (Steinberg::ITimerCallback* callback, Steinberg::uint32 milliseconds);

// An editor opened in a frame that offers runLoop (null: it offers none), and that editor closing.
// The editor's address only tells the lenders apart.
void lendRunLoop (const void* editor, Steinberg::Linux::IRunLoop* runLoop);
void withdrawRunLoop (const void* editor);

// When the module is left, after the host has released every component: no run loop is kept, and
// the stopped timers that nobody released are freed (the data-exchange handler never gives up
// the reference that it gets from create, so each activation would otherwise leave one behind).
void leaveModule ();

} // namespace Dovren::FrameTimers
