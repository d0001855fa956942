// The conversion the PortAudio output applies when the device refuses the
// stream's rate: interpolated values, the stream frames it uses up, and the
// pitch that survives it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/tonebridge/rate_follower.h"

namespace {

using tonebridge::RateFollower;

// Feeds `stream` (mono) through the follower in device buffers of `buffer`
// frames, as PortAudio's callback would, with the whole stream queued.
std::vector<int16_t> Follow(const std::vector<int16_t>& stream, double step, uint32_t buffer, uint64_t& used)
{
    RateFollower follower(1, step);
    std::vector<int16_t> device;
    std::vector<int16_t> out(buffer);
    used = 0;
    for (;;) {
        uint64_t consumed = 0;
        const uint32_t made = follower.Make([&](uint64_t i) { return &stream[size_t(used + i)]; },
                                            stream.size() - used, out.data(), buffer, consumed);
        EXPECT_LE(used + consumed, stream.size());
        used += consumed;
        device.insert(device.end(), out.begin(), out.begin() + made);
        if (made < buffer)
            return device;
    }
}

TEST(RateFollower, InterpolatesBetweenQueuedFramesAcrossCalls)
{
    std::vector<int16_t> ramp(101);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(100 * i);
    uint64_t used = 0;
    const std::vector<int16_t> device = Follow(ramp, 0.5, 7, used);   // device at twice the rate
    ASSERT_EQ(device.size(), 200u);
    for (size_t i = 0; i < device.size(); ++i)
        EXPECT_EQ(device[i], int16_t(50 * i)) << "device frame " << i;
    EXPECT_EQ(used, 100u) << "the last frame stays queued until its successor comes";
}

TEST(RateFollower, StereoFramesKeepTheirChannels)
{
    const std::vector<int16_t> frames = {0, 1000, 100, 900, 200, 800};
    RateFollower follower(2, 0.5);
    int16_t out[8] = {};
    uint64_t consumed = 0;
    const uint32_t made = follower.Make([&](uint64_t i) { return &frames[2 * i]; }, 3, out, 4, consumed);
    ASSERT_EQ(made, 4u);
    EXPECT_EQ(consumed, 2u);
    const int16_t expected[8] = {0, 1000, 50, 950, 100, 900, 150, 850};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

struct PitchCase {
    uint32_t streamRate, deviceRate;
};

class RateFollowerPitch : public testing::TestWithParam<PitchCase> {};

TEST_P(RateFollowerPitch, ToneKeepsItsPitchAndTheStreamIsUsedUpInTime)
{
    const PitchCase& c = GetParam();
    const double tone = 1000.0;
    std::vector<int16_t> stream(c.streamRate * 2);   // two seconds
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = int16_t(std::lround(12000 * std::sin(2 * std::numbers::pi * tone * double(i) / c.streamRate)));
    uint64_t used = 0;
    const std::vector<int16_t> device = Follow(stream, double(c.streamRate) / c.deviceRate, 512, used);
    // Two seconds at the device's rate, short of at most the time of the last
    // stream frame (which waits for its successor), using up the stream.
    EXPECT_LE(double(device.size()), 2.0 * c.deviceRate);
    EXPECT_GE(double(device.size()), 2.0 * c.deviceRate - double(c.deviceRate) / c.streamRate - 1);
    EXPECT_GE(used + 2, stream.size());
    // Rising zero crossings over the second second: the tone's frequency.
    int crossings = 0;
    for (size_t i = c.deviceRate + 1; i < 2 * size_t(c.deviceRate) && i < device.size(); ++i)
        crossings += device[i - 1] < 0 && device[i] >= 0;
    EXPECT_NEAR(crossings, tone, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateFollowerPitch,
                         testing::Values(PitchCase{8000, 44100}, PitchCase{22050, 48000}, PitchCase{48000, 44100},
                                         PitchCase{32000, 8000}),
                         [](const testing::TestParamInfo<PitchCase>& info) {
                             return std::to_string(info.param.streamRate) + "_on_" +
                                    std::to_string(info.param.deviceRate);
                         });

}  // namespace
