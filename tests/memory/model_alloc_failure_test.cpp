// The audio model when memory runs out: every allocation of a load, an edit, a
// conversion, a resample and a KVEL build is made to fail in turn. Each failure
// answers -1000, leaves the model's clip exactly as it was and writes nothing
// to the destination; once no allocation fails, the operation succeeds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "clip/audio_image_builder.h"
#include "memory/alloc_hooks.h"
#include "tvk/clip/wave_data.h"
#include "tvk/kvel/kvel_targets.h"

namespace {

using testimg::Bytes;

// Runs each model operation again and again, failing its first allocation, then its second, and so
// on until a run meets no failure. Operations() supplies prepare and run pairs, FailEachAllocation
// drives one pair, and a ClipSnapshot taken before the countdown is armed is compared with the
// clip afterwards. Only the call under test runs while the countdown is armed, since the test's
// own vectors and messages allocate too. A second test arms the first allocation and expects the
// in-place edits never to reach it.
class Model : public CWaveData {
public:
    const WaveClip& Clip() const { return m_clip; }
};

// Everything about a clip that a failed operation must leave alone.
struct ClipSnapshot {
    WaveClip record{};
    std::vector<uint8_t> left, right;

    // Copying the samples allocates, so a snapshot must be taken while no countdown is armed.
    explicit ClipSnapshot(const WaveClip& clip) : record(clip)
    {
        // A null channel leaves its vector empty, so a clip without samples can be snapshotted
        // too.
        if (clip.channel0)
            left.assign(clip.channel0, clip.channel0 + clip.bytesPerChannel);
        if (clip.channel1)
            right.assign(clip.channel1, clip.channel1 + clip.bytesPerChannel);
    }
    bool operator==(const ClipSnapshot& o) const
    {
        // The record holds the channel pointers, so equality asks for the same buffers as before,
        // not just equal samples in new ones. The vectors then show that the samples in those
        // buffers did not change.
        return std::memcmp(&record, &o.record, sizeof record) == 0 && left == o.left && right == o.right;
    }
};

// A sawtooth from -12000 to 12000 that is the same on every run. With step 53, sample 0 is -12000,
// sample 452 is 11956, and sample 453 wraps to -11992 because 453 * 53 % 24001 is 8.
std::vector<int16_t> Tone(size_t samples, int step)
{
    std::vector<int16_t> v(samples);
    for (size_t i = 0; i < samples; ++i)
        v[i] = int16_t(int(i) * step % 24001 - 12000);
    return v;
}

Bytes Samples16(const std::vector<int16_t>& v, bool bigEndian)
{
    testimg::ByteWriter w(bigEndian);
    for (int16_t x : v)
        w.U16(uint16_t(x));
    return w.bytes();
}

Bytes WavImage(uint32_t channels, uint32_t rate, const std::vector<int16_t>& interleaved)
{
    testimg::WavLayout s;
    s.channels = channels;
    s.rate = rate;
    s.data = Samples16(interleaved, false);
    return testimg::MakeWav(s);
}

Bytes AiffImage(uint32_t channels, uint32_t rate, const std::vector<int16_t>& interleaved)
{
    testimg::AiffLayout s;
    s.channels = channels;
    // The samples are interleaved, so 6000 of them in two channels make 3000 frames.
    s.frames = uint32_t(interleaved.size() / channels);
    s.rate = testimg::Extended80(rate);
    s.data = Samples16(interleaved, true);
    return testimg::MakeAiff(s);
}

// A model holding a stereo clip (or mono, for targets that take only mono).
void LoadInto(Model& model, uint32_t channels, uint32_t rate, uint32_t frames)
{
    const Bytes image = WavImage(channels, rate, Tone(size_t(frames) * channels, 53));
    // A failed ASSERT only returns from this function; FailEachAllocation has to ask for the
    // failure itself.
    ASSERT_EQ(model.Load(0, image.data(), uint32_t(image.size())), 0);
}

struct Operation {
    std::string name;
    // Fills the model and sizes what the operation may write to (left empty if nothing).
    std::function<void(Model&, std::vector<uint8_t>& destination)> prepare;
    // Answers the model's own result: negative for a failure, 0 or more for success.
    std::function<int(Model&, std::vector<uint8_t>& destination)> run;
};

// Fails allocation 1, 2, 3, ... of the operation in turn until it completes
// without one failing; answers how many failures were tried.
int FailEachAllocation(const Operation& op)
{
    constexpr uint8_t kUntouched = 0xA5;
    // The limit ends the loop for an operation that meets a failing allocation every time. Each
    // round starts from a new model, so one failure cannot affect the next.
    for (int64_t n = 1; n < 100000; ++n) {
        Model model;
        std::vector<uint8_t> destination;
        op.prepare(model, destination);
        if (testing::Test::HasFatalFailure())
            return 0;
        const ClipSnapshot before(model.Clip());
        int result = 0;
        bool fired = false;
        allochooks::ArmCountdown(n);
        try {
            result = op.run(model, destination);
        } catch (const std::bad_alloc&) {
            allochooks::DisarmCountdown();
            ADD_FAILURE() << op.name << ": std::bad_alloc escaped at allocation " << n;
            return int(n);
        }
        // Disarm before any EXPECT below, as those may allocate and would be counted as part of
        // the operation.
        fired = allochooks::DisarmCountdown();
        // Not fired means the operation made fewer than n allocations. One that makes seven fails
        // for n = 1 to 7, succeeds at n = 8 and answers 7.
        if (!fired) {
            EXPECT_GE(result, 0) << op.name << " without a failing allocation";
            EXPECT_GT(n, 1) << op.name << " allocates nothing: the test shows nothing";
            return int(n - 1);
        }
        EXPECT_EQ(result, -1000) << op.name << ", allocation " << n << " failing";
        EXPECT_TRUE(ClipSnapshot(model.Clip()) == before) << op.name << ", allocation " << n << " failing";
        for (size_t i = 0; i < destination.size(); ++i) {
            if (destination[i] != kUntouched) {
                ADD_FAILURE() << op.name << ", allocation " << n << " failing, wrote byte " << i;
                break;
            }
        }
    }
    ADD_FAILURE() << op.name << " never completed";
    return 0;
}

std::vector<Operation> Operations()
{
    // The clip already loaded differs in rate and length from the images loaded over it, so a
    // half-replaced clip would show in the snapshot.
    auto stereo = [](Model& m, std::vector<uint8_t>&) { LoadInto(m, 2, 22050, 4000); };
    std::vector<Operation> ops;
    const Bytes wav = WavImage(2, 11025, Tone(2 * 3000, 71));
    const Bytes aiff = AiffImage(2, 11025, Tone(2 * 3000, 71));
    // The image is captured by value because the operations outlive this function's locals.
    ops.push_back({"load WAV", stereo, [wav](Model& m, std::vector<uint8_t>&) {
                       return m.Load(0, wav.data(), uint32_t(wav.size()));
                   }});
    ops.push_back({"load AIFF", stereo, [aiff](Model& m, std::vector<uint8_t>&) {
                       return m.Load(1, aiff.data(), uint32_t(aiff.size()));
                   }});
    ops.push_back({"trim", stereo, [](Model& m, std::vector<uint8_t>&) { return m.Trim(100, 2999); }});
    ops.push_back({"convert to mono", stereo, [](Model& m, std::vector<uint8_t>&) { return m.ConvertToMono(); }});
    ops.push_back({"resample down", stereo, [](Model& m, std::vector<uint8_t>&) { return m.Resample(8000); }});
    ops.push_back({"resample up", stereo, [](Model& m, std::vector<uint8_t>&) { return m.Resample(44100); }});
    for (int target = 0; target < kKvelTargetCount; ++target) {
        const KvelTargetLimits* limits = KvelTarget(target);
        const bool takesStereo = limits->stereoRateMax > 0;
        // Uses the lowest rate the target's limits give for the chosen channel count, which also
        // keeps the clip short.
        const uint32_t rate = takesStereo ? limits->stereoRateMin : limits->monoRateMin;
        const uint32_t frames = rate / 4;   // a quarter of a second
        ops.push_back({"KVEL for target " + std::to_string(target),
                       [=](Model& m, std::vector<uint8_t>& destination) {
                           LoadInto(m, takesStereo ? 2 : 1, rate, frames);
                           const int size = m.ComputeKvelFileSize(target);
                           ASSERT_GT(size, 0);
                           // Must be the same value as kUntouched in FailEachAllocation, which
                           // takes any other byte for a write by the failed build.
                           destination.assign(size_t(size), 0xA5);
                       },
                       [target](Model& m, std::vector<uint8_t>& destination) {
                           return m.BuildKvelFile(target, destination.data(), uint32_t(destination.size()));
                       }});
        // The destination stays empty here, so only the result and the clip are checked.
        ops.push_back({"KVEL size for target " + std::to_string(target),
                       [=](Model& m, std::vector<uint8_t>&) { LoadInto(m, takesStereo ? 2 : 1, rate, frames); },
                       [target](Model& m, std::vector<uint8_t>&) { return m.ComputeKvelFileSize(target); }});
    }
    return ops;
}

TEST(ModelOutOfMemory, EveryFailingAllocationLeavesTheClipAndAnswersMinus1000)
{
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        const int tried = FailEachAllocation(op);
        std::printf("%s: %d allocations, each failed in turn\n", op.name.c_str(), tried);
    }
}

TEST(ModelOutOfMemory, EditsInPlaceNeedNoMemory)
{
    // Normalize and the fades change samples where they lie: with every
    // allocation failing they still succeed.
    const std::vector<std::function<int(Model&)>> edits = {
        [](Model& m) { return m.Normalize(0, -1); },
        [](Model& m) { return m.FadeIn(10, 900); },
        [](Model& m) { return m.FadeOut(1000, -1); },
    };
    for (const auto& edit : edits) {
        Model model;
        LoadInto(model, 2, 22050, 4000);
        // Armed only after the model is loaded, so the first allocation counted would be the
        // edit's own. A countdown that has not fired shows that the edit made none.
        allochooks::ArmCountdown(1);
        const int result = edit(model);
        EXPECT_FALSE(allochooks::DisarmCountdown());
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
