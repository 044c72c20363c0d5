// The receiving end of a processor's scope queue, for tests that look at what the processor sends.
//
// It answers IDataExchangeReceiver, for a host that offers the data-exchange API (TestHost with
// dataExchange: set it as the host's receiver), and IConnectionPoint, for the message fallback:
// connect the processor to it and every message goes through the SDK's
// DataExchangeReceiverHandler, as an edit controller's notify does. Every block is recorded and,
// unless keepBlocks is false, blocks of the ScopeBlock size are copied into blocks. Main thread
// only, like the deliveries themselves.
#pragma once

#include "processor/scopeblock.h"

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstdataexchange.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstdint>
#include <vector>

namespace Dovren::Test {

class ScopeCollector
: public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IDataExchangeReceiver,
                                                         Steinberg::Vst::IConnectionPoint>>
{
public:
	ScopeCollector ();

	struct Opened
	{
		Steinberg::Vst::DataExchangeUserContextID userContextID;
		Steinberg::uint32 blockSize;
	};
	std::vector<Opened> opened;                                   // queueOpened calls in order
	std::vector<Steinberg::Vst::DataExchangeUserContextID> closed; // queueClosed calls in order
	std::vector<Steinberg::Vst::DataExchangeUserContextID> contexts; // per received block
	std::vector<Steinberg::uint32> sizes;                          // per received block
	std::vector<ScopeBlock> blocks;          // the received blocks of sizeof (ScopeBlock) bytes
	std::size_t received = 0;                // blocks received, of any size
	bool keepBlocks = true;                  // false: only count (for long runs such as benchmarks)
	int messages = 0;                        // notify calls
	int unhandledMessages = 0;               // of which the receiver handler did not take

	// IDataExchangeReceiver
	void PLUGIN_API queueOpened (Steinberg::Vst::DataExchangeUserContextID userContextID,
	                             Steinberg::uint32 blockSize,
	                             Steinberg::TBool& dispatchOnBackgroundThread) override;
	void PLUGIN_API queueClosed (Steinberg::Vst::DataExchangeUserContextID userContextID) override;
	void PLUGIN_API onDataExchangeBlocksReceived (Steinberg::Vst::DataExchangeUserContextID userContextID,
	                                              Steinberg::uint32 numBlocks,
	                                              Steinberg::Vst::DataExchangeBlock* incoming,
	                                              Steinberg::TBool onBackgroundThread) override;

	// IConnectionPoint
	Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
	Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
	Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

private:
	Steinberg::Vst::DataExchangeReceiverHandler receiverHandler;
};

} // namespace Dovren::Test
