#include "editor/frametimers.h"

#if SMTG_OS_LINUX

#include "base/source/timer.h"
#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Dovren::FrameTimers {

using namespace Steinberg;

namespace {

class FrameTimer;

struct Lender
{
	const void* editor;
	IPtr<Linux::IRunLoop> runLoop;
};

struct Registry
{
	std::vector<FrameTimer*> running; // started, not stopped; not owned
	std::vector<FrameTimer*> stopped; // stopped, not yet destroyed; not owned
	std::vector<Lender> lenders;      // the open editors' run loops, earliest opened first

	Linux::IRunLoop* serving () const { return lenders.empty () ? nullptr : lenders.front ().runLoop.get (); }
};

Registry& registry ()
{
	static Registry r;
	return r;
}

template <typename T>
void eraseFrom (std::vector<T*>& list, T* item)
{
	list.erase (std::remove (list.begin (), list.end (), item), list.end ());
}

class FrameTimer final : public U::Extends<Timer, U::Directly<Linux::ITimerHandler>>
{
public:
	FrameTimer (ITimerCallback* callback, uint32 interval) : callback (callback), interval (interval) {}

	~FrameTimer () noexcept override
	{
		if (running)
		{
			// Registered still only with a run loop that takes no reference.
			moveTo (nullptr);
			eraseFrom (registry ().running, this);
		}
		else
			eraseFrom (registry ().stopped, this);
	}

	void PLUGIN_API onTimer () override
	{
		if (running)
			callback->onTimer (this);
	}

	void stop () override
	{
		if (!running)
			return;
		// A run loop may hold the last reference and drop it when the timer is unregistered.
		IPtr<FrameTimer> self (this);
		running = false;
		moveTo (nullptr);
		auto& r = registry ();
		eraseFrom (r.running, this);
		r.stopped.push_back (this);
	}

	void serveBy (Linux::IRunLoop* runLoop)
	{
		IPtr<FrameTimer> self (this);
		moveTo (runLoop);
	}

	ITimerCallback* const callback;
	const uint32 interval;
	bool running = true;

private:
	// A run loop that refuses the registration leaves the timer waiting for the next lender.
	void moveTo (Linux::IRunLoop* runLoop)
	{
		if (registeredWith.get () == runLoop)
			return;
		if (auto previous = std::move (registeredWith))
			previous->unregisterTimer (this);
		if (runLoop && runLoop->registerTimer (this, interval) == kResultTrue)
			registeredWith = runLoop;
	}

	IPtr<Linux::IRunLoop> registeredWith;
};

void serveAllBy (Linux::IRunLoop* runLoop)
{
	// Over a copy: a timer whose last reference the run loop held leaves the list as it moves.
	const auto timers = registry ().running;
	for (auto* timer : timers)
		timer->serveBy (runLoop);
}

} // namespace

Timer* create (ITimerCallback* callback, uint32 milliseconds)
{
	if (!callback || milliseconds == 0)
		return nullptr;
	auto& r = registry ();
	// Held here until it is handed out, so that a throw while it is listed frees it.
	auto timer = owned (new FrameTimer (callback, std::max (milliseconds, kShortestInterval)));
	r.running.push_back (timer.get ());
	timer->serveBy (r.serving ());
	return timer.take ();
}

void lendRunLoop (const void* editor, Linux::IRunLoop* runLoop)
{
	withdrawRunLoop (editor);
	if (!runLoop)
		return;
	auto& r = registry ();
	Linux::IRunLoop* before = r.serving ();
	r.lenders.push_back ({editor, runLoop});
	if (r.serving () != before)
		serveAllBy (r.serving ());
}

void withdrawRunLoop (const void* editor)
{
	auto& r = registry ();
	Linux::IRunLoop* before = r.serving ();
	// Kept alive for the comparison below: the lender's reference may have been the last one.
	IPtr<Linux::IRunLoop> keep = before;
	r.lenders.erase (std::remove_if (r.lenders.begin (), r.lenders.end (),
	                                 [&] (const Lender& l) { return l.editor == editor; }),
	                 r.lenders.end ());
	if (r.serving () != before)
		serveAllBy (r.serving ());
}

void leaveModule ()
{
	auto& r = registry ();
	const auto unreleased = r.stopped;
	serveAllBy (nullptr);
	r.lenders.clear ();
	// The data-exchange handler keeps the timer from create in a smart pointer that adds its own
	// reference, stops it and drops only that one: the reference from create is the one left.
	for (auto* timer : unreleased)
		timer->release ();
}

} // namespace Dovren::FrameTimers

#endif // SMTG_OS_LINUX
