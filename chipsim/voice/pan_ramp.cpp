#include "chipsim/voice/pan_ramp.h"

#include <algorithm>

#include "chipsim/tables/voice_tables.h"
#include "chipsim/voice/level_ramp.h"

namespace {
// Raising both sides by 3 dB: 48 steps of 1/16 dB fewer attenuation.
constexpr int32_t pan_mode_boost = 48;

bool smoothed(int32_t pan) { return (static_cast<uint32_t>(pan) & ramp_smooth_flag) != 0; }

int32_t gain_of(int32_t attenuation, int32_t boost) {
    const int32_t index = std::max((attenuation >> 20) - boost, 0);
    return exp_gain_table[index];
}
} // namespace

pan_ramp::pan_ramp(uint32_t rate) { pan_ramp_init(this, rate); }

void pan_ramp_init(pan_ramp* self, uint32_t rate) {
    *self = pan_ramp{};
    self->shift = ramp_glide_shift(rate);
}

int32_t pan_gain_left(int32_t v) { return exp_gain_table[pan_law_table[v & 31] >> 20]; }

int32_t pan_gain_right(int32_t v) { return exp_gain_table[pan_law_table[(v & 31) ^ 31] >> 20]; }

void pan_ramp_render(pan_ramp* self, const pan_ramp_params& params, int32_t* left_out,
                     int32_t* right_out, uint32_t n) {
    const int32_t g = params.group_pan & 31;
    int64_t p;
    bool smooth;
    if (params.group_only == 0) {
        p = (params.voice_pan & 31) + g - 32;
        smooth = smoothed(params.voice_pan) && smoothed(params.group_pan);
    } else {
        p = g - 16;
        smooth = smoothed(params.group_pan);
    }
    if (params.pan_mode == 0) {
        p += static_cast<int64_t>(params.own_pan) - 16; // the whole value, not masked
    }
    const int32_t pos = static_cast<int32_t>(std::clamp<int64_t>(p, -16, 15));
    const int32_t left = static_cast<int32_t>(pan_law_table[pos + 16]);
    const int32_t right = static_cast<int32_t>(pan_law_table[15 - pos]);

    const bool key_on_edge = self->last_key == 0 && params.key == 1;
    if (key_on_edge || !smooth) {
        self->ramping = 0;
        self->target_left = self->current_left = left;
        self->target_right = self->current_right = right;
    } else if (left != self->target_left || right != self->target_right) {
        // Both sides are compared: the two outermost positions share one left
        // attenuation, and a move between them must still reach the right side.
        self->target_left = left;
        self->target_right = right;
        self->current_left &= ~0xFFFF;
        self->current_right &= ~0xFFFF;
        if (left == self->current_left && right == self->current_right) {
            self->ramping = 0;
        } else {
            // All ends are multiples of 2^16: both sides land exactly together.
            self->ramping = 1;
            self->step_left = (left - self->current_left) >> self->shift;
            self->step_right = (right - self->current_right) >> self->shift;
        }
    }
    self->last_key = params.key;

    const int32_t boost = params.pan_mode != 0 ? pan_mode_boost : 0;
    // While gliding, step sample by sample; once both sides land (or if no glide
    // runs) the gains no longer change, so the rest of the block is two constants.
    // Locals, so the stores to the outputs cannot force the state to be re-read.
    uint32_t i = 0;
    int32_t current_left = self->current_left;
    int32_t current_right = self->current_right;
    if (self->ramping) {
        const int32_t target_left = self->target_left;
        const int32_t target_right = self->target_right;
        const int32_t step_left = self->step_left;
        const int32_t step_right = self->step_right;
        while (i < n) {
            current_left += step_left;
            current_right += step_right;
            left_out[i] = gain_of(current_left, boost);
            right_out[i] = gain_of(current_right, boost);
            ++i;
            if (current_left == target_left && current_right == target_right) {
                self->ramping = 0;
                break;
            }
        }
        self->current_left = current_left;
        self->current_right = current_right;
    }
    if (i < n) {
        ramp_hold(left_out, i, n, gain_of(current_left, boost));
        ramp_hold(right_out, i, n, gain_of(current_right, boost));
    }
}
