// Byte streams as a host hands them to getState and setState (the SDK's MemoryStream), and the
// bytes they hold.
#pragma once

#include "public.sdk/source/common/memorystream.h"
#include "base/source/fstreamer.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Dovren::Test {

// Little-endian int32 values, spelled out byte by byte so the layout does not depend on the
// code under test.
inline std::vector<std::uint8_t> int32Bytes (std::initializer_list<std::int32_t> values)
{
	std::vector<std::uint8_t> bytes;
	for (std::int32_t v : values)
	{
		auto u = static_cast<std::uint32_t> (v);
		for (int shift = 0; shift < 32; shift += 8)
			bytes.push_back (static_cast<std::uint8_t> ((u >> shift) & 0xFF));
	}
	return bytes;
}

// A stream holding the values as little-endian int32, positioned at its start.
inline Steinberg::IPtr<Steinberg::MemoryStream> int32Stream (std::initializer_list<std::int32_t> values)
{
	auto stream = Steinberg::owned (new Steinberg::MemoryStream);
	Steinberg::IBStreamer streamer (stream, kLittleEndian);
	for (auto v : values)
		streamer.writeInt32 (v);
	stream->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
	return stream;
}

// A stream holding exactly these bytes, positioned at its start.
inline Steinberg::IPtr<Steinberg::MemoryStream> byteStream (const std::vector<std::uint8_t>& bytes)
{
	auto stream = Steinberg::owned (new Steinberg::MemoryStream);
	Steinberg::int32 written = 0;
	if (!bytes.empty ())
		stream->write (const_cast<std::uint8_t*> (bytes.data ()),
		               static_cast<Steinberg::int32> (bytes.size ()), &written);
	stream->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
	return stream;
}

// Every byte written to the stream, whatever its position.
inline std::vector<std::uint8_t> bytesOf (const Steinberg::MemoryStream& stream)
{
	const auto* data = reinterpret_cast<const std::uint8_t*> (stream.getData ());
	return std::vector<std::uint8_t> (data, data + stream.getSize ());
}

} // namespace Dovren::Test
