/*
 * Records what arrives from a processor's scope queue, by two routes that end in the same three
 * callbacks. A host with the data-exchange API calls them directly; otherwise notify passes the
 * message to receiverHandler, which was given this object and turns the message back into those
 * calls.
 */
#include "support/scopecollector.h"

#include <cstring>

namespace Dovren::Test {

using namespace Steinberg;
using namespace Steinberg::Vst;

//------------------------------------------------------------------------
ScopeCollector::ScopeCollector () : receiverHandler (this) {}

//------------------------------------------------------------------------
void PLUGIN_API ScopeCollector::queueOpened (DataExchangeUserContextID userContextID, uint32 blockSize,
                                             TBool& dispatchOnBackgroundThread)
{
	opened.push_back ({userContextID, blockSize});
	// Asks for delivery on the main thread, which is why the vectors need no lock.
	dispatchOnBackgroundThread = false;
}

//------------------------------------------------------------------------
void PLUGIN_API ScopeCollector::queueClosed (DataExchangeUserContextID userContextID)
{
	closed.push_back (userContextID);
}

//------------------------------------------------------------------------
void PLUGIN_API ScopeCollector::onDataExchangeBlocksReceived (DataExchangeUserContextID userContextID,
                                                              uint32 numBlocks,
                                                              DataExchangeBlock* incoming, TBool)
{
	// Counted before the keepBlocks test, so received grows even when nothing is stored.
	received += numBlocks;
	if (!keepBlocks)
		return;
	for (uint32 i = 0; i < numBlocks; ++i)
	{
		contexts.push_back (userContextID);
		sizes.push_back (incoming[i].size);
		// contexts and sizes get an entry per block, blocks only for a matching size, so their
		// indices agree only as long as no block was skipped here.
		if (incoming[i].size == sizeof (ScopeBlock) && incoming[i].data)
		{
			ScopeBlock block;
			std::memcpy (&block, incoming[i].data, sizeof block);
			blocks.push_back (block);
		}
	}
}

//------------------------------------------------------------------------
tresult PLUGIN_API ScopeCollector::connect (IConnectionPoint* other)
{
	// The peer is not stored; only null is refused.
	return other ? kResultOk : kInvalidArgument;
}

//------------------------------------------------------------------------
tresult PLUGIN_API ScopeCollector::disconnect (IConnectionPoint* other)
{
	return other ? kResultOk : kInvalidArgument;
}

//------------------------------------------------------------------------
tresult PLUGIN_API ScopeCollector::notify (IMessage* message)
{
	if (!message)
		return kInvalidArgument;
	++messages;
	if (receiverHandler.onMessage (message))
		return kResultOk;
	++unhandledMessages;
	return kResultFalse;
}

} // namespace Dovren::Test
