// Arbitrary bytes against every reader of host-supplied data: the processor's setState, the
// controller's setComponentState and setState, and scope blocks given to the controller both
// directly and as data-exchange messages. Besides the sanitizers, each reader's promise about its
// result is checked: steps stay in 0..40, parameters on the 40-step grid, the display mode in
// 0..2, and the receive state inside its bounds.
#include "controller/controller.h"
#include "processor/orvikids.h"
#include "processor/processor.h"
#include "processor/scopeblock.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/utility/memoryibstream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

void check (bool ok)
{
	if (!ok)
		std::abort ();
}

IPtr<ResizableMemoryIBStream> streamOf (const std::uint8_t* data, std::size_t size)
{
	auto stream = owned (new ResizableMemoryIBStream (size));
	if (size > 0)
	{
		int32 written = 0;
		stream->write (const_cast<std::uint8_t*> (data), static_cast<int32> (size), &written);
	}
	stream->rewind ();
	return stream;
}

void fuzzProcessorState (const std::uint8_t* data, std::size_t size)
{
	auto processor = owned (new Dovren::OrvikVelmoProcessor);
	processor->setState (streamOf (data, size));

	auto out = owned (new ResizableMemoryIBStream);
	check (processor->getState (out) == kResultOk);
	out->rewind ();
	IBStreamer reader (out, kLittleEndian);
	int32 version = 0, count = 0;
	check (reader.readInt32 (version) && reader.readInt32 (count));
	check (version == 1 && count == 41);
	for (int k = 0; k < 3; ++k)
	{
		int32 step = -1;
		check (reader.readInt32 (step));
		check (step >= 0 && step <= Dovren::kKnobSteps);
	}
}

void checkReceiveState (const Dovren::OrvikVelmoController& c)
{
	check (c.scopeCount <= Dovren::kScopeSamples);
	check (c.historyWrite >= 0 && c.historyWrite < static_cast<int32> (c.kHistorySize));
	check (c.scopeSampleRate > 1000.f);
}

void fuzzController (const std::uint8_t* data, std::size_t size)
{
	auto controller = owned (new Dovren::OrvikVelmoController);
	controller->initialize (nullptr);

	controller->setComponentState (streamOf (data, size));
	for (ParamID id : {Dovren::kSilkyHighsId, Dovren::kFocusedMidsId, Dovren::kTightBassId})
	{
		const double steps = controller->getParamNormalized (id) * Dovren::kKnobSteps;
		check (steps >= 0.0 && steps <= Dovren::kKnobSteps && steps == std::floor (steps));
	}

	controller->setState (streamOf (data, size));
	check (controller->displayMode >= 0 && controller->displayMode <= 2);

	// Blocks: the first byte picks the context, how many blocks share the call and whether they
	// are padded to a full scope block, so that the sample fields are read too; the rest is split
	// among the blocks.
	if (size == 0)
		return;
	const std::uint8_t mode = data[0];
	const DataExchangeUserContextID context = (mode & 0x80) ? 2 : Dovren::kScopeContextId;
	const uint32 numBlocks = 1 + (mode & 0x03);
	const bool padded = (mode & 0x04) != 0;
	const std::uint8_t* rest = data + 1;
	const std::size_t restSize = size - 1;

	std::vector<std::vector<std::uint8_t>> storage (numBlocks);
	std::vector<DataExchangeBlock> blocks (numBlocks);
	const std::size_t slice = restSize / numBlocks;
	for (uint32 b = 0; b < numBlocks; ++b)
	{
		auto& bytes = storage[b];
		bytes.assign (rest + b * slice, rest + (b == numBlocks - 1 ? restSize : (b + 1) * slice));
		if (padded && bytes.size () < sizeof (Dovren::ScopeBlock))
			bytes.resize (sizeof (Dovren::ScopeBlock), 0);
		blocks[b] = {bytes.empty () ? nullptr : bytes.data (), static_cast<uint32> (bytes.size ()), b};
	}
	controller->onDataExchangeBlocksReceived (context, numBlocks, blocks.data (), false);
	checkReceiveState (*controller);

	// The message road, with the payload wherever the attribute list keeps it. (The SDK's attribute
	// list cannot hold an empty payload.)
	const auto& last = storage.back ();
	if (last.empty ())
	{
		controller->terminate ();
		return;
	}
	auto message = owned (new HostMessage);
	message->setMessageID ("DataExchange");
	message->getAttributes ()->setInt ("UserContextID", context);
	message->getAttributes ()->setBinary ("Data", last.data (), static_cast<uint32> (last.size ()));
	controller->notify (message);
	checkReceiveState (*controller);

	controller->terminate ();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
	fuzzProcessorState (data, size);
	fuzzController (data, size);
	return 0;
}
