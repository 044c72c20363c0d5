// The signal every benchmark plays: one second of 48 kHz stereo noise at half scale, the right
// channel correlated with the left as in real programme material. Seeded, so that every run and
// every benchmark measures the same samples.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace Dovren::Bench {

constexpr double kRate = 48000.0;
constexpr std::int32_t kInputLength = 48000;

struct Input
{
	std::vector<float> left, right;

	Input () : left (kInputLength), right (kInputLength)
	{
		std::mt19937 rng (7);
		std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
		for (std::int32_t i = 0; i < kInputLength; ++i)
		{
			left[i] = dist (rng);
			right[i] = 0.7f * left[i] + 0.3f * dist (rng);
		}
	}
};

inline const Input& input ()
{
	static const Input in;
	return in;
}

} // namespace Dovren::Bench
