// The four targets a KVEL file can be built for, their clip limits and writers.
#pragma once

#include <memory>

#include "tvk/kvel/kvel_writer.h"

inline constexpr int kKvelTargetCount = 4;   // VR-1 to VR-4, indexes 0 to 3

// Results of the target checks and file builds.
inline constexpr int kKvelErrTooLong = -988;        // the clip is longer than the target allows
inline constexpr int kKvelErrChannels = -990;       // channel count not allowed for the target
inline constexpr int kKvelErrSampleRate = -992;     // sample rate not allowed (for that channel count)
inline constexpr int kKvelErrBadArgument = -998;
inline constexpr int kKvelErrBufferTooSmall = -999;
inline constexpr int kKvelErrNoMemory = -1000;

// What a target accepts; rates and the longest clip include both ends.
struct KvelTargetLimits {
    uint32_t monoRateMin, monoRateMax;
    uint32_t stereoRateMin, stereoRateMax;   // 0, 0 when the target takes mono only
    double longestMs;
};

// The limits of target 0 to 3; null for any other index.
const KvelTargetLimits* KvelTarget(int target);

// Checks, in this order, the target index (-998), the channel count (-990), the
// sample rate for that channel count (-992) and the duration (-988); 0 when the
// clip fits the target.
int CheckKvelTarget(int target, const KvelClipInfo& info);

// The writer of a target: VR-1 CKvelAtrWriter, VR-2 CKvelMtrWriter, VR-3
// CKvelMtrWriter2, VR-4 CKvelMtrWriter3. Null for another index or when memory runs out.
std::unique_ptr<CKvelWriterBase> CreateKvelWriter(int target);
