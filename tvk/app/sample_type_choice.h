// What the Sample Type dialog offers for a clip and what its choices give back:
// the standard rates below the clip's rate as resampling targets, and the
// mix-down to mono for a stereo clip.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kStandardRateCount = 9;
// 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 4000: descending.
extern const uint32_t kStandardRates[kStandardRateCount];

// The table rates below `rate`, in table order; empty at 4000 Hz or lower,
// where the clip cannot be resampled.
std::vector<uint32_t> OfferedRates(uint32_t rate);

// The rate a list line stands for: the list holds the last `count` entries of
// the table, so line `selection` is table[9 - count + selection]. 0 when the
// line is outside the list.
uint32_t OfferedRateAt(int count, int selection);
