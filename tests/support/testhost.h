// A host context for tests that drive a VST3 component the way a host does.
//
// TestHost is the SDK's HostApplication (IHostApplication: creates IMessage and IAttributeList)
// with what that class leaves out or that a test has to steer:
//   - IPlugInterfaceSupport, which the SDK's HostApplication holds but does not answer;
//   - optionally the host's data-exchange API, IDataExchangeHandler, served by the SDK's
//     HostDataExchangeHandler; its queues deliver to the receiver set with
//     setDataExchangeReceiver when the test calls sendMainThreadBlocks;
//   - optionally, on Linux, Linux::IRunLoop, whose timers run only when the test calls fireTimers.
//     Hand the host to a factory (ScopedFactoryContext) so that the SDK's Timer can use it. The
//     interface exists only there: elsewhere the host has no timers.
// A TestHost is not reference counted: the test owns it and keeps it alive while any component
// holds it. Everything but blocksReadyToSend is for the thread that created the host (the test's
// main thread); the host's isMainThread answers for that thread.
#pragma once

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/hostdataexchangehandler.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstdataexchange.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace Dovren::Test {

// What the host context offers besides IHostApplication and IPlugInterfaceSupport.
struct HostFeatures
{
	bool dataExchange = false; // answers IDataExchangeHandler
	bool runLoop = false;      // answers Linux::IRunLoop (on Linux)
};

class TestHost : public Steinberg::Vst::HostApplication,
#if SMTG_OS_LINUX
                 public Steinberg::Linux::IRunLoop,
#endif
                 private Steinberg::Vst::IDataExchangeHandlerHost
{
public:
	explicit TestHost (HostFeatures features = {});
	~TestHost () noexcept override;

	TestHost (const TestHost&) = delete;
	TestHost& operator= (const TestHost&) = delete;

	const HostFeatures features;

	// FUnknown ------------------------------------------------------------------------------------
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
	Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
	Steinberg::uint32 PLUGIN_API release () override { return 1; }

#if SMTG_OS_LINUX
	// Linux::IRunLoop: timers and event handlers are only recorded -------------------------------
	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    Steinberg::Linux::FileDescriptor fd) override;
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval milliseconds) override;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

	std::size_t eventHandlerCount () const { return eventHandlers.size (); }
	// The interval of the last timer registered, 0 before any.
	Steinberg::Linux::TimerInterval lastTimerInterval () const { return lastInterval; }
#endif

	// Calls every timer registered now once, as if each had expired. Returns how many ran.
	int fireTimers ();
	std::size_t timerCount () const;

	// Data exchange ------------------------------------------------------------------------------
	// The receiver of every queue opened from now on (usually the edit controller); any object
	// that answers IDataExchangeReceiver. Null: openQueue is refused.
	void setDataExchangeReceiver (Steinberg::FUnknown* receiver);
	// Delivers the blocks that processors have sent since the last call. Returns their number.
	Steinberg::uint32 sendMainThreadBlocks ();
	// The arguments of the last queue request, for checking a processor's queue configuration.
	struct QueueRequest
	{
		Steinberg::uint32 blockSize = 0;
		Steinberg::uint32 numBlocks = 0;
		Steinberg::uint32 alignment = 0;
	};
	QueueRequest lastQueueRequest () const { return lastRequest; }
	Steinberg::uint32 openQueueCount () const { return openQueues; }
	// Blocks handed over for sending; counted on the audio thread, readable anywhere.
	std::uint64_t blocksReadyToSend () const { return readyToSend.load (); }

private:
	// IDataExchangeHandlerHost, called by the SDK's HostDataExchangeHandler.
	bool isProcessorInactive (Steinberg::Vst::IAudioProcessor* processor) override;
	Steinberg::IPtr<Steinberg::Vst::IDataExchangeReceiver>
	findDataExchangeReceiver (Steinberg::Vst::IAudioProcessor* processor) override;
	bool allowAllocateSize (Steinberg::uint32 blockSize, Steinberg::uint32 numBlocks,
	                        Steinberg::uint32 alignment) override;
	bool isMainThread () override;
	bool allowQueueListResize (Steinberg::uint32 newNumQueues) override;
	void numberOfQueuesChanged (Steinberg::uint32 openMainThreadQueues,
	                            Steinberg::uint32 openBackgroundThreadQueues) override;
	void onQueueOpened (Steinberg::Vst::IAudioProcessor* processor,
	                    Steinberg::Vst::DataExchangeQueueID queueID, bool dispatchOnMainThread) override;
	void onQueueClosed (Steinberg::Vst::IAudioProcessor* processor,
	                    Steinberg::Vst::DataExchangeQueueID queueID, bool dispatchOnMainThread) override;
	void newBlockReadyToBeSend (Steinberg::Vst::DataExchangeQueueID queueID) override;

	const std::thread::id mainThread;
#if SMTG_OS_LINUX
	struct Timer
	{
		Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
		Steinberg::Linux::TimerInterval interval;
	};
	std::vector<Timer> timers;
	std::vector<Steinberg::IPtr<Steinberg::Linux::IEventHandler>> eventHandlers;
	Steinberg::Linux::TimerInterval lastInterval = 0;
#endif
	std::unique_ptr<Steinberg::Vst::HostDataExchangeHandler> exchange;
	Steinberg::IPtr<Steinberg::Vst::IDataExchangeReceiver> receiver;
	QueueRequest lastRequest;
	Steinberg::uint32 openQueues = 0;
	std::atomic<std::uint64_t> readyToSend {0};
};

// Hands a host context to a plug-in factory through IPluginFactory3::setHostContext, as a host
// does once after loading a module, and takes it back (null context) when it goes out of scope.
// The SDK's CPluginFactory keeps a Linux::IRunLoop from that context for every Timer that the
// module's code creates, the data-exchange handler's message fallback among them.
class ScopedFactoryContext
{
public:
	ScopedFactoryContext (Steinberg::FUnknown* factory, Steinberg::FUnknown* context);
	~ScopedFactoryContext ();
	ScopedFactoryContext (const ScopedFactoryContext&) = delete;
	ScopedFactoryContext& operator= (const ScopedFactoryContext&) = delete;

	// What setHostContext answered; kNoInterface when the factory is not an IPluginFactory3.
	Steinberg::tresult result () const { return answer; }

private:
	Steinberg::IPtr<Steinberg::IPluginFactory3> factory3;
	Steinberg::tresult answer = Steinberg::kNoInterface;
};

} // namespace Dovren::Test
