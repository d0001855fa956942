// Per-voice pan: up to three 5-bit pans (own, mix voice, mix group; each centred on
// 16) add to a position that picks a left and a right attenuation from a
// constant-power law; moves glide in the attenuation domain exactly like the level
// ramp, and the gains come from the same exponential table.
#pragma once

#include <cstdint>

// One render block's request.
struct pan_ramp_params {
    int32_t own_pan;    // tone or engine pan 0-31, centre 16; unused when pan_mode is set
    int32_t voice_pan;  // mix voice pan: bits 4-0 pan, bit 31 smoothing flag
    int32_t group_pan;  // mix group pan, same form
    int32_t group_only; // nonzero: voice_pan is not used
    int32_t key;        // 1 while the voice is keyed on
    int32_t pan_mode;   // nonzero: own_pan ignored, both gains raised by 3 dB
};

struct pan_ramp {
    int32_t shift = 10;
    int32_t ramping = 0;
    int32_t last_key = 0;
    int32_t current_left = 0x8000;
    int32_t current_right = 0x8000;
    int32_t target_left = 0x8000;
    int32_t target_right = 0x8000;
    int32_t step_left = 0;
    int32_t step_right = 0;

    pan_ramp() = default; // as initialised for 48000 Hz
    explicit pan_ramp(uint32_t rate);
};

void pan_ramp_init(pan_ramp* self, uint32_t rate);

// Takes the block's request and writes n left and n right Q15 gains; n may be 0.
void pan_ramp_render(pan_ramp* self, const pan_ramp_params& params, int32_t* left_out,
                     int32_t* right_out, uint32_t n);

// Stateless pan-law gains of a 5-bit pan v (0 hard left, 31 hard right, 15 and 16
// centre); only bits 4-0 count.
int32_t pan_gain_left(int32_t v);
int32_t pan_gain_right(int32_t v);
// The same, called on any ramp object (they read nothing of it).
inline int32_t pan_gain_left(const pan_ramp*, int32_t v) { return pan_gain_left(v); }
inline int32_t pan_gain_right(const pan_ramp*, int32_t v) { return pan_gain_right(v); }
