#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "chipsim/voice/noise_source.h"
#include "chipsim/voice/voice_filter.h"

namespace {

// The seed is process-wide and other tests draw from it; each test starts the
// sequence over from a zero seed, as at library load.
class NoiseSource : public ::testing::Test {
protected:
    void SetUp() override { noise_source_init(&restart_, 0, 1); }
    noise_source restart_;
};

TEST_F(NoiseSource, FromAZeroSeedTheSequenceLeavesZeroAndRunsOn) {
    const std::vector<uint32_t> seeds = {0, 1, 2, 4, 9, 20, 45, 101, 227, 510};
    for (size_t i = 0; i + 1 < seeds.size(); ++i) {
        ASSERT_EQ(noise_seed(), seeds[i]) << "step " << i;
        noise_next();
    }

    noise_source_init(&restart_, 0, 1);
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(noise_next(), 0) << "draw " << i;
    }
    const std::vector<int32_t> values = {1,    2,    5,    11,   25,    58,     130,  294,
                                         662,  1491, 3354, 7548, 16984, -27322, 20445};
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(noise_next(), values[i]) << "draw " << 15 + i;
    }
}

TEST_F(NoiseSource, ValuesAreSigned16BitAndSpanTheWholeRange) {
    int32_t lo = 0;
    int32_t hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t v = noise_next();
        ASSERT_GE(v, -32768);
        ASSERT_LE(v, 32767);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, -32768);
    EXPECT_EQ(hi, 32767);
}

// From a zero seed the generator runs a lead-in of 111423 states and then repeats
// a cycle of 33741: a fault anywhere in the 32-bit recurrence changes both.
TEST_F(NoiseSource, ZeroSeedEntersACycleOf33741AfterALeadInOf111423) {
    constexpr int lead_in = 111423;
    constexpr int period = 33741;
    std::unordered_set<uint32_t> seen;
    seen.reserve(lead_in + period);
    for (int i = 0; i < lead_in + period; ++i) {
        ASSERT_TRUE(seen.insert(noise_seed()).second) << "state repeats early, at step " << i;
        noise_next();
    }
    // The state reached now is the first one of the cycle.
    EXPECT_EQ(seen.count(noise_seed()), 1u);
    const uint32_t cycle_start = noise_seed();
    for (int i = 0; i < period - 1; ++i) {
        noise_next();
        ASSERT_NE(noise_seed(), cycle_start);
    }
    noise_next();
    EXPECT_EQ(noise_seed(), cycle_start);
}

TEST_F(NoiseSource, HandlesAndFiltersNeverTouchTheSeedAndShareOneSequence) {
    for (int i = 0; i < 40; ++i) {
        noise_next();
    }
    const uint32_t before = noise_seed();
    noise_source a(0, 0);
    noise_source b;
    noise_source_init(&b, 12345, 0);
    voice_filter filter(44100);
    voice_filter_destroy(&filter);
    EXPECT_EQ(noise_seed(), before);

    // Alternate draws through two handles are alternate members of one sequence.
    std::vector<int32_t> interleaved;
    for (int i = 0; i < 20; ++i) {
        interleaved.push_back(noise_next(i % 2 ? &a : &b));
    }
    noise_source_init(&a, before, 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(noise_next(), interleaved[i]) << "draw " << i;
    }
}

TEST_F(NoiseSource, SettingTheSeedRestartsFromIt) {
    noise_source handle(0x12345678u, 1);
    EXPECT_EQ(noise_seed(), 0x12345678u);
    EXPECT_EQ(noise_next(&handle), 0x1234);
    noise_source_init(&handle, 0xFFFF0000u, 1);
    EXPECT_EQ(noise_next(), -1);
}

TEST_F(NoiseSource, DeletePlainFreesOnlyWhenAsked) {
    auto* handle = new noise_source;
    delete_plain(handle, 1); // a missed free shows as a leak in the sanitizer build
    noise_source local;
    delete_plain(&local, 0); // runs the (empty) destructor, frees nothing
    delete_plain<noise_source>(nullptr, 1);
}

} // namespace
