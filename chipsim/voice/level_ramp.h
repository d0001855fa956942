// Levels to gains, and the per-voice volume glide. A 5-bit level (0 silence,
// 31 full) maps to an attenuation (unsigned, 2^20 = 1/16 dB, 0x60000000 = 96 dB =
// silence); attenuations add, and one exponential table turns them back into a
// Q15 gain. The glide runs linearly in the attenuation domain over 512 samples
// (22050 and 24000 Hz) or 1024 samples (other rates), so volume changes never click.
#pragma once

#include <cstdint>

// Attenuation of full silence.
inline constexpr uint32_t attenuation_silence = 0x60000000u;

// Bit 31 of a level or pan in a request: the change glides.
inline constexpr uint32_t ramp_smooth_flag = 0x80000000u;

// log2 of the glide length, shared by the level and pan ramps: 512 samples at
// 22050 and 24000 Hz, 1024 at every other rate.
constexpr int32_t ramp_glide_shift(uint32_t rate) { return (rate == 22050 || rate == 24000) ? 9 : 10; }

// out[i] .. out[n - 1] = value: the rest of a block once a ramp holds still.
// The whole 32-sample blocks the engines render take a loop of fixed length,
// which the compiler turns into plain vector stores.
inline void ramp_hold(int32_t* out, uint32_t i, uint32_t n, int32_t value)
{
    if (i == 0 && n == 32) {
        for (uint32_t k = 0; k < 32; ++k) {
            out[k] = value;
        }
        return;
    }
    for (; i < n; ++i) {
        out[i] = value;
    }
}

// One render block's request.
struct level_ramp_params {
    int32_t level_a; // 5-bit level in bits 4-0; bit 31 asks for a smoothed change
    int32_t level_b; // a second level of the same form
    int32_t skip_a;  // nonzero: level_a is not used
    int32_t key;     // 1 while the voice is keyed on
};

struct level_ramp {
    int32_t shift = 10;    // log2 of the glide length
    int32_t ramping = 0;   // 1 while a glide runs
    int32_t last_key = 0;  // key of the previous request
    uint32_t current = 0;  // attenuation now
    uint32_t target = 0;   // attenuation aimed at
    int32_t step = 0;      // change of current per sample while ramping

    level_ramp() = default; // as constructed for 48000 Hz
    explicit level_ramp(uint32_t rate);
};

// shift from the output rate; everything else 0 (a new ramp starts at full gain).
void level_ramp_construct(level_ramp* self, uint32_t rate);

// Q15 gain 0-32767 of a 5-bit level (only bits 4-0 count). Stateless.
int32_t level_to_gain(int32_t level);
// The same, called on any ramp object (it reads nothing of it).
inline int32_t level_to_gain(const level_ramp*, int32_t level) { return level_to_gain(level); }

// Takes the block's request and writes n Q15 gains, one per sample, into out.
// n may be 0; the request is still taken.
void level_ramp_process(level_ramp* self, const level_ramp_params& params, int32_t* out, uint32_t n);
