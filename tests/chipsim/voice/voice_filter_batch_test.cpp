// Filters run side by side in a batch against the same filters run one sample at
// a time: random parameters, keys, integrator states and inputs (the extremes
// included), many chunks of varying length, random modulation drawing from the
// shared noise sequence. Outputs, integrators and envelopes must agree bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "chipsim/voice/noise_source.h"
#include "chipsim/voice/voice_filter.h"
#include "chipsim/voice/voice_filter_batch.h"
#include "chipsim/voice/voice_filter_chain.h"

namespace {

// Draws are made in a fixed order, so one seed gives one series of parameter blocks and a failing
// chunk can be replayed.
voice_filter_params random_params(std::mt19937& rng)
{
    auto any = [&](int hi) { return static_cast<int>(rng() % static_cast<uint32_t>(hi + 1)); };
    voice_filter_params p;
    p.no_release = static_cast<uint8_t>(any(1));
    p.hold_enabled = static_cast<uint8_t>(any(1));
    p.key_follow_1 = static_cast<uint8_t>(any(1));
    p.key_follow_2 = static_cast<uint8_t>(any(1));
    p.resonance = static_cast<uint8_t>(any(31));
    for (int32_t& l : p.cutoff_level) {
        l = any(0x1FFF);
    }
    for (uint8_t& r : p.env_rate) {
        r = static_cast<uint8_t>(any(31));
    }
    p.lfo_depth = static_cast<uint8_t>(any(7));
    p.lfo_random = static_cast<uint8_t>(any(1));
    p.lfo_rate = static_cast<uint8_t>(any(7));
    p.lfo_restart = static_cast<uint8_t>(any(1));
    return p;
}

// Five draws in eight stress the input: the two 32-bit limits, any 32-bit value, and the two ends
// of the signed 24-bit range. The other three give an ordinary value between -8388608 and 8388607.
int32_t random_input(std::mt19937& rng)
{
    switch (rng() % 8) {
    case 0: return INT32_MAX;
    case 1: return INT32_MIN;
    case 2: return static_cast<int32_t>(rng());
    case 3: return 8388607;
    case 4: return -8388608;
    default: return static_cast<int32_t>(rng() % 16777216) - 8388608;
    }
}

// The chain with every product formed in 64 bits, as the filter defines it.
int32_t reference_step(int32_t& band, int32_t& low, int32_t r, int32_t c, int32_t x)
{
    auto sat = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -8388608, 8388607)); };
    // Coefficients have 13 fraction bits: 8192 is 1.0 and 12288 is 1.5. The shift rounds down, so
    // a product of -1 gives -1 and not 0, and the step under test must round the same way.
    auto mul = [](int32_t a, int32_t b) { return (static_cast<int64_t>(a) * b) >> 13; };
    const int32_t u = sat(int64_t{x} + mul(band, r));
    const int32_t h = sat(int64_t{u} + low);
    // band changes first and low then uses the new band; swapping the two lines would give another
    // filter. From band = low = 0 with c = 8128 and x = 8192, u and h are 8192, band becomes -8128
    // and low becomes -8065, since -8064.5 rounds down.
    band = sat(band - mul(h, c));
    low = sat(low + mul(band, c));
    return low;
}

TEST(VoiceFilterChain, ThirtyTwoBitStepEqualsTheSixtyFourBitChain)
{
    std::mt19937 rng(11);
    for (int k = 0; k < 200000; ++k) {
        const int32_t band = static_cast<int32_t>(rng() % 16777216) - 8388608;
        const int32_t low = static_cast<int32_t>(rng() % 16777216) - 8388608;
        // Odd k pins r at its largest value and two k in three pin c, so at k = 1 or 5 both are at
        // the top, where products such as 8388608 * 12288 are far beyond 32 bits. At k = 0 or 6
        // both are random.
        const int32_t r = k % 2 ? 12288 : static_cast<int32_t>(rng() % 12289);
        const int32_t c = k % 3 ? 8128 : static_cast<int32_t>(rng() % 8129);
        const int32_t x = random_input(rng);
        int32_t b1 = band, l1 = low, b2 = band, l2 = low;
        const int32_t y1 = voice_filter_chain_step(b1, l1, r, c, x);
        const int32_t y2 = reference_step(b2, l2, r, c, x);
        ASSERT_EQ(y1, y2) << band << " " << low << " " << r << " " << c << " " << x;
        ASSERT_EQ(b1, b2) << band << " " << low << " " << r << " " << c << " " << x;
    }
}

// Holds filters by pointer, so their addresses stay put while the vector grows; the batch is
// handed raw pointers to them.
struct filter_set {
    std::vector<std::unique_ptr<voice_filter>> filters;
};

TEST(VoiceFilterBatch, EqualsSingleFiltersOnRandomInputs)
{
    for (uint32_t rate : {48000u, 44100u, 22050u}) {
        for (uint32_t count : {1u, 7u, 8u, 13u, 32u}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << count << " filters");
            std::mt19937 rng(rate + count);
            filter_set single, batched;
            for (uint32_t i = 0; i < count; ++i) {
                single.filters.push_back(std::make_unique<voice_filter>(rate));
                batched.filters.push_back(std::make_unique<voice_filter>(rate));
            }
            // One batch serves all 300 chunks, so anything a run leaves behind would upset the
            // next one.
            auto batch = std::make_unique<voice_filter_batch>();
            noise_source seeder;
            for (int chunk = 0; chunk < 300; ++chunk) {
                // Every fifth chunk has a random length from 1 to 32. All filters in a chunk share
                // it, so the batch can run them together.
                const uint32_t n = chunk % 5 == 4 ? 1 + rng() % 32 : 32;
                // The same events for both sets.
                for (uint32_t i = 0; i < count; ++i) {
                    // Drawn before the loop over the two sets, which would otherwise get different
                    // events. Values 4 to 15 change nothing, so about three filters in four just
                    // keep running.
                    const uint32_t event = rng() % 16;
                    const voice_filter_params p = random_params(rng);
                    const int32_t value = static_cast<int32_t>(rng() % 128);
                    for (filter_set* s : {&single, &batched}) {
                        voice_filter* f = s->filters[i].get();
                        if (event == 0) {
                            voice_filter_set_params(f, p);
                        } else if (event == 1) {
                            voice_filter_key(f, filter_key_on);
                        } else if (event == 2) {
                            voice_filter_key(f, static_cast<int32_t>(value % 3));
                        } else if (event == 3) {
                            voice_filter_set_resonance_offset(f, value % 64);
                            voice_filter_set_cutoff_offset(f, value);
                            voice_filter_set_key_follow(f, value * 64);
                            voice_filter_set_hold(f, value & 1);
                        }
                    }
                }
                std::vector<std::array<int32_t, 32>> inputs(count);
                for (auto& in : inputs) {
                    for (int32_t& x : in) {
                        x = random_input(rng);
                    }
                }
                // The same noise sequence for both: reset the shared seed before each.
                const uint32_t seed = static_cast<uint32_t>(rng());
                noise_source_init(&seeder, seed, 1);
                std::vector<std::array<int32_t, 32>> expect(count);
                // Must come before the batch, which writes its output over inputs. Each filter
                // finishes its chunk before the next starts, and that order of noise draws is the
                // one the batch has to match.
                for (uint32_t i = 0; i < count; ++i) {
                    for (uint32_t j = 0; j < n; ++j) {
                        expect[i][j] = voice_filter_process(single.filters[i].get(), inputs[i][j]);
                    }
                }
                // Read now, because the next init overwrites it. Equal end seeds show that the
                // batch drew as often as the single filters did.
                const uint32_t seed_after = noise_seed();
                noise_source_init(&seeder, seed, 1);
                for (uint32_t i = 0; i < count; ++i) {
                    voice_filter_batch_add(batch.get(), batched.filters[i].get(), inputs[i].data(), n);
                }
                voice_filter_batch_run(batch.get());
                ASSERT_EQ(noise_seed(), seed_after) << "chunk " << chunk;
                for (uint32_t i = 0; i < count; ++i) {
                    for (uint32_t j = 0; j < n; ++j) {
                        ASSERT_EQ(inputs[i][j], expect[i][j]) << "chunk " << chunk << " filter " << i << " sample " << j;
                    }
                    const voice_filter& a = *single.filters[i];
                    const voice_filter& b = *batched.filters[i];
                    // State is compared after every chunk, so a drift is caught even when it has
                    // not reached the output.
                    ASSERT_EQ(a.band, b.band);
                    ASSERT_EQ(a.low, b.low);
                    ASSERT_EQ(a.env_state, b.env_state);
                    ASSERT_EQ(a.env_level, b.env_level);
                    ASSERT_EQ(a.lfo_phase, b.lfo_phase);
                    ASSERT_EQ(a.random_value, b.random_value);
                }
            }
        }
    }
}

// Chunks of different lengths cannot share a run: the batch runs what it holds
// before it takes the next one, so each chunk is still filtered exactly.
TEST(VoiceFilterBatch, ChunkOfAnotherLengthRunsTheGatheredOnesFirst)
{
    voice_filter a(48000), b(48000), ra(48000), rb(48000);
    voice_filter_params p;
    for (int32_t& l : p.cutoff_level) {
        l = 7000;
    }
    for (voice_filter* f : {&a, &b, &ra, &rb}) {
        voice_filter_set_params(f, p);
        voice_filter_key(f, filter_key_on);
    }
    std::array<int32_t, 32> xa{}, xb{};
    for (int i = 0; i < 32; ++i) {
        xa[i] = (i % 7) * 300000 - 900000;
        xb[i] = (i % 5) * 400000 - 800000;
    }
    // The batch filters in place, so xa and xb keep the inputs for the reference filters.
    std::array<int32_t, 32> ya = xa, yb = xb;
    voice_filter_batch batch;
    voice_filter_batch_add(&batch, &a, ya.data(), 32);
    // The length 20 does not match the 32 already held, so this call runs a first and then holds
    // only b, which leaves count at 1.
    voice_filter_batch_add(&batch, &b, yb.data(), 20);
    EXPECT_EQ(batch.count, 1u);
    voice_filter_batch_run(&batch);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(ya[i], voice_filter_process(&ra, xa[i])) << i;
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(yb[i], voice_filter_process(&rb, xb[i])) << i;
    }
    EXPECT_EQ(yb[20], xb[20]); // beyond the chunk nothing is written
}

} // namespace
