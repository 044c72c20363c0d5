/*
 * Answers a plug-in component's interface queries the way a host would, and records what the
 * component asks for so that a test can check and drive it. queryInterface hands out the optional
 * interfaces according to the feature flags; timers and event handlers then land in vectors, while
 * data-exchange queues live in the SDK's handler, which calls back here for permission, the
 * receiver and the queue counts. The host starts no work by itself: timers run inside fireTimers
 * and main-thread blocks move inside sendMainThreadBlocks. The scoped class at the end lends such
 * a context to a factory.
 */
#include "support/testhost.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <algorithm>

namespace Dovren::Test {

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
TestHost::TestHost (HostFeatures features) : features (features), mainThread (std::this_thread::get_id ())
{
	// From here on the pointer is the switch: queryInterface and sendMainThreadBlocks test it, not
	// the flag.
	if (features.dataExchange)
		exchange = std::make_unique<HostDataExchangeHandler> (static_cast<IDataExchangeHandlerHost&> (*this));
}

//------------------------------------------------------------------------
TestHost::~TestHost () noexcept = default;

//------------------------------------------------------------------------
tresult PLUGIN_API TestHost::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, IPlugInterfaceSupport::iid))
	{
		// The base holds this object but asks it for the wrong interface id.
		if (auto* support = getPlugInterfaceSupport ())
			return support->queryInterface (iid, obj);
	}
#if SMTG_OS_LINUX
	// The cast matters because this class has several bases: the void pointer must hold the
	// address of the IRunLoop part. No addRef is needed, as this object's count is a no-op.
	if (features.runLoop && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
	{
		*obj = static_cast<Linux::IRunLoop*> (this);
		return kResultOk;
	}
#endif
	if (exchange && FUnknownPrivate::iidEqual (iid, IDataExchangeHandler::iid))
	{
		auto* handler = exchange->getInterface ();
		// Unlike the host itself, the handler is handed out with a reference that the caller has
		// to release.
		handler->addRef ();
		*obj = handler;
		return kResultOk;
	}
	// The ids of switched-off features end up here too, so the base decides the answer.
	return HostApplication::queryInterface (iid, obj);
}

#if SMTG_OS_LINUX
//------------------------------------------------------------------------
tresult PLUGIN_API TestHost::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor)
{
	if (!handler)
		return kInvalidArgument;
	// The list holds a reference to the handler. The descriptor is dropped, so nothing is watched.
	eventHandlers.emplace_back (handler);
	return kResultTrue;
}

//------------------------------------------------------------------------
tresult PLUGIN_API TestHost::unregisterEventHandler (Linux::IEventHandler* handler)
{
	// Takes out one entry per call, the earliest match: a handler registered twice has to be
	// unregistered twice.
	auto it = std::find (eventHandlers.begin (), eventHandlers.end (), handler);
	if (it == eventHandlers.end ())
		return kInvalidArgument;
	eventHandlers.erase (it);
	return kResultTrue;
}

//------------------------------------------------------------------------
tresult PLUGIN_API TestHost::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
	// Refusing a zero interval also keeps 0 free to mean "no timer yet" in lastTimerInterval.
	if (!handler || milliseconds == 0)
		return kInvalidArgument;
	timers.push_back ({handler, milliseconds});
	// Unregistering leaves this value, so a test can still check it once the timer is gone.
	lastInterval = milliseconds;
	return kResultTrue;
}

//------------------------------------------------------------------------
tresult PLUGIN_API TestHost::unregisterTimer (Linux::ITimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (),
	                        [&] (const Timer& t) { return t.handler == handler; });
	if (it == timers.end ())
		return kInvalidArgument;
	timers.erase (it);
	return kResultTrue;
}

//------------------------------------------------------------------------
int TestHost::fireTimers ()
{
	// A timer's callback may register or unregister timers: run a copy, skipping any that went.
	const auto due = timers;
	int fired = 0;
	for (const auto& timer : due)
	{
		// Looks in the live list, not the copy. With A and B registered, if A's callback removes B
		// and adds C, then B is skipped, C waits for the next call, and the result is 1. The
		// copy's references keep B's handler alive meanwhile.
		const bool stillRegistered =
		    std::any_of (timers.begin (), timers.end (),
		                 [&] (const Timer& t) { return t.handler == timer.handler; });
		if (!stillRegistered)
			continue;
		timer.handler->onTimer ();
		++fired;
	}
	return fired;
}

std::size_t TestHost::timerCount () const
{
	return timers.size ();
}
#else
// Without IRunLoop nothing can register a timer, so zero is the true count.
int TestHost::fireTimers ()
{
	return 0;
}

std::size_t TestHost::timerCount () const
{
	return 0;
}
#endif

//------------------------------------------------------------------------
void TestHost::setDataExchangeReceiver (FUnknown* object)
{
	// Replaces the previous receiver and holds a reference to the new one. An object without the
	// interface leaves it null.
	receiver = U::cast<IDataExchangeReceiver> (object);
}

//------------------------------------------------------------------------
uint32 TestHost::sendMainThreadBlocks ()
{
	return exchange ? exchange->sendMainThreadBlocks () : 0;
}

//------------------------------------------------------------------------
bool TestHost::isProcessorInactive (IAudioProcessor*)
{
	// Queues are opened and closed from setActive, on the main thread, while nothing processes.
	return true;
}

//------------------------------------------------------------------------
IPtr<IDataExchangeReceiver> TestHost::findDataExchangeReceiver (IAudioProcessor*)
{
	// The processor is ignored: queues of different processors on this host share one receiver.
	return receiver;
}

//------------------------------------------------------------------------
bool TestHost::allowAllocateSize (uint32 blockSize, uint32 numBlocks, uint32 alignment)
{
	// Each request overwrites the one before, so read it before another queue is opened.
	lastRequest = {blockSize, numBlocks, alignment};
	return true;
}

//------------------------------------------------------------------------
bool TestHost::isMainThread ()
{
	return std::this_thread::get_id () == mainThread;
}

//------------------------------------------------------------------------
bool TestHost::allowQueueListResize (uint32)
{
	return true;
}

//------------------------------------------------------------------------
void TestHost::numberOfQueuesChanged (uint32 openMainThreadQueues, uint32 openBackgroundThreadQueues)
{
	// The arguments are totals, not changes, hence the assignment: 2 and 1 give 3, whatever was
	// stored before.
	openQueues = openMainThreadQueues + openBackgroundThreadQueues;
}

//------------------------------------------------------------------------
void TestHost::onQueueOpened (IAudioProcessor*, DataExchangeQueueID, bool) {}

//------------------------------------------------------------------------
void TestHost::onQueueClosed (IAudioProcessor*, DataExchangeQueueID, bool) {}

//------------------------------------------------------------------------
void TestHost::newBlockReadyToBeSend (DataExchangeQueueID)
{
	// On the audio thread: nothing here may allocate or wait.
	readyToSend.fetch_add (1, std::memory_order_relaxed);
}

//------------------------------------------------------------------------
ScopedFactoryContext::ScopedFactoryContext (FUnknown* factory, FUnknown* context)
{
	factory3 = U::cast<IPluginFactory3> (factory);
	if (factory3)
		answer = factory3->setHostContext (context);
}

//------------------------------------------------------------------------
ScopedFactoryContext::~ScopedFactoryContext ()
{
	// The context has to be alive at this point, so declare it before this object. The reference
	// in factory3 keeps the factory alive until this body has finished.
	if (factory3)
		factory3->setHostContext (nullptr);
}

} // namespace Dovren::Test
