/*
 * Holds the clip limits of the four targets, checks a clip against them and makes the matching
 * writer. The writers do not repeat these checks, so CheckKvelTarget has to pass before Build is
 * given a clip.
 */
#include "tvk/kvel/kvel_targets.h"

#include <new>

#include "tvk/kvel/kvel_atr_writer.h"
#include "tvk/kvel/kvel_mtr_writer.h"

namespace {

// VR-1 to VR-4. VR-1 takes exactly 4000 or 8000 Hz: its range only bounds
// them, the check picks the two.
constexpr KvelTargetLimits kTargets[kKvelTargetCount] = {
    {4000, 8000, 0, 0, 66040.0},
    {4000, 16000, 0, 0, 2097151.0},
    {4000, 24000, 4000, 12000, 2097151.0},
    {4000, 48000, 4000, 24000, 2097151.0},
};

}  // namespace

const KvelTargetLimits* KvelTarget(int target)
{
    return target >= 0 && target < kKvelTargetCount ? &kTargets[target] : nullptr;
}

int CheckKvelTarget(int target, const KvelClipInfo& info)
{
    const KvelTargetLimits* limits = KvelTarget(target);
    if (!limits)
        return kKvelErrBadArgument;
    const bool stereoAllowed = limits->stereoRateMax != 0;
    if (info.channels != 1 && !(info.channels == 2 && stereoAllowed))
        return kKvelErrChannels;
    const uint32_t rate = info.sampleRate;
    if (target == 0) {
        if (rate != 4000 && rate != 8000)
            return kKvelErrSampleRate;
    } else {
        const uint32_t low = info.channels == 2 ? limits->stereoRateMin : limits->monoRateMin;
        const uint32_t high = info.channels == 2 ? limits->stereoRateMax : limits->monoRateMax;
        if (rate < low || rate > high)
            return kKvelErrSampleRate;
    }
    // The range checks above have ruled out a rate of zero. The unrounded quotient is compared,
    // not the truncated DurationMs: at 8000 Hz, 528320 frames are exactly 66040 ms and pass for
    // VR-1, while 528321 make 66040.125 ms and fail.
    if (double(info.frames) / double(rate) * 1000.0 > limits->longestMs)
        return kKvelErrTooLong;
    return 0;
}

std::unique_ptr<CKvelWriterBase> CreateKvelWriter(int target)
{
    switch (target) {
    case 0:
        // The nothrow form turns a failed allocation into a null pointer, the same result as for
        // an unknown index.
        return std::unique_ptr<CKvelWriterBase>(new (std::nothrow) CKvelAtrWriter);
    case 1:
        return std::unique_ptr<CKvelWriterBase>(new (std::nothrow) CKvelMtrWriter);
    case 2:
        return std::unique_ptr<CKvelWriterBase>(new (std::nothrow) CKvelMtrWriter2);
    case 3:
        return std::unique_ptr<CKvelWriterBase>(new (std::nothrow) CKvelMtrWriter3);
    default:
        return nullptr;
    }
}
