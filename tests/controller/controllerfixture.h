// Small helpers for driving the edit controller the way a host does: little-endian state streams,
// scope blocks as raw bytes, and a controller that is created and initialised like a host's.
#pragma once

#include "controller/controller.h"
#include "processor/scopeblock.h"
#include "support/streams.h"

#include "pluginterfaces/base/ibstream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/utility/memoryibstream.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Dovren::Test {

// Bytes as a host would hand them back from a stored project.
inline Steinberg::IPtr<Steinberg::ResizableMemoryIBStream> streamOfBytes (
    const std::vector<std::uint8_t>& bytes)
{
	auto stream = Steinberg::owned (new Steinberg::ResizableMemoryIBStream (bytes.size ()));
	if (!bytes.empty ())
	{
		Steinberg::int32 written = 0;
		stream->write (const_cast<std::uint8_t*> (bytes.data ()),
		               static_cast<Steinberg::int32> (bytes.size ()), &written);
	}
	stream->rewind ();
	return stream;
}

inline Steinberg::IPtr<Steinberg::ResizableMemoryIBStream> streamOfInts (
    std::initializer_list<std::int32_t> values)
{
	return streamOfBytes (int32Bytes (values));
}

inline std::vector<std::uint8_t> streamContents (Steinberg::ResizableMemoryIBStream& stream)
{
	auto size = stream.getCursor ();
	const auto* data = static_cast<const std::uint8_t*> (stream.getData ());
	return std::vector<std::uint8_t> (data, data + size);
}

// A scope block as the bytes the queue carries. `samples` fills the first entries of the sample
// array; the rest stay 0.
struct ScopeBytes
{
	std::vector<std::uint8_t> bytes;

	ScopeBytes (std::uint32_t sampleCount, std::uint32_t newSampleCount, float sampleRate,
	            const std::vector<float>& samples, std::size_t size = sizeof (ScopeBlock))
	: bytes (size, 0)
	{
		put (0, &sampleCount, 4);
		put (4, &newSampleCount, 4);
		put (8, &sampleRate, 4);
		for (std::size_t i = 0; i < samples.size (); ++i)
			put (12 + 4 * i, &samples[i], 4);
	}

	Steinberg::Vst::DataExchangeBlock block ()
	{
		return {bytes.data (), static_cast<Steinberg::uint32> (bytes.size ()), 0};
	}

private:
	void put (std::size_t offset, const void* value, std::size_t n)
	{
		if (offset + n <= bytes.size ())
			std::memcpy (bytes.data () + offset, value, n);
	}
};

// Samples whose value tells their index: sample i is i + 1 + `base` (never 0, so a copied sample
// is told apart from an untouched zero).
inline std::vector<float> rampSamples (std::size_t n = kScopeSamples, float base = 0.f)
{
	std::vector<float> s (n);
	for (std::size_t i = 0; i < n; ++i)
		s[i] = base + static_cast<float> (i + 1);
	return s;
}

// A controller created and initialised as a host does, released at the end of the test.
struct InitialisedController
{
	// The SDK's HostApplication does not count references: it lives exactly as long as this.
	std::unique_ptr<Steinberg::Vst::HostApplication> host {
	    std::make_unique<Steinberg::Vst::HostApplication> ()};
	Steinberg::IPtr<OrvikVelmoController> controller {
	    Steinberg::owned (new OrvikVelmoController)};

	InitialisedController () { controller->initialize (static_cast<Steinberg::FUnknown*> (host.get ())); }
	~InitialisedController () { controller->terminate (); }

	OrvikVelmoController* operator-> () { return controller.get (); }
	OrvikVelmoController& operator* () { return *controller; }
};

// Everything the receive rules may change, for comparing two controllers.
struct ReceiveSnapshot
{
	std::vector<float> scopeSamples;
	float scopeSampleRate;
	std::vector<float> historyRing;
	std::int32_t historyWrite;
	std::uint32_t scopeCount;
	std::uint64_t blocksReceived;

	explicit ReceiveSnapshot (const OrvikVelmoController& c)
	: scopeSamples (std::begin (c.scopeSamples), std::end (c.scopeSamples))
	, scopeSampleRate (c.scopeSampleRate)
	, historyRing (std::begin (c.historyRing), std::end (c.historyRing))
	, historyWrite (c.historyWrite)
	, scopeCount (c.scopeCount)
	, blocksReceived (c.blocksReceived)
	{
	}

	bool operator== (const ReceiveSnapshot& o) const
	{
		return scopeSamples == o.scopeSamples && scopeSampleRate == o.scopeSampleRate &&
		       historyRing == o.historyRing && historyWrite == o.historyWrite &&
		       scopeCount == o.scopeCount && blocksReceived == o.blocksReceived;
	}
};

} // namespace Dovren::Test
