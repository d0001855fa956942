#include "chipsim/voice/level_ramp.h"

#include "chipsim/tables/voice_tables.h"

level_ramp::level_ramp(uint32_t rate) { level_ramp_construct(this, rate); }

void level_ramp_construct(level_ramp* self, uint32_t rate) {
    *self = level_ramp{};
    self->shift = ramp_glide_shift(rate);
}

int32_t level_to_gain(int32_t level) {
    return exp_gain_table[attenuation_table[level & 31] >> 20];
}

void level_ramp_process(level_ramp* self, const level_ramp_params& params, int32_t* out,
                        uint32_t n) {
    uint32_t a = attenuation_table[params.level_b & 31];
    bool smooth = (static_cast<uint32_t>(params.level_b) & ramp_smooth_flag) != 0;
    if (params.skip_a == 0) {
        a += attenuation_table[params.level_a & 31];
        smooth = smooth && (static_cast<uint32_t>(params.level_a) & ramp_smooth_flag) != 0;
    }
    if (a > attenuation_silence) {
        a = attenuation_silence;
    }

    const bool key_on_edge = self->last_key == 0 && params.key == 1;
    if (key_on_edge || !smooth) {
        self->ramping = 0;
        self->current = a;
        self->target = a;
    } else if (a != self->target) {
        self->target = a;
        self->current &= 0xFFFF0000u;
        if (a == self->current) {
            self->ramping = 0;
        } else {
            // Both ends are multiples of 2^16, so the glide lands exactly on a.
            self->ramping = 1;
            const int32_t diff = static_cast<int32_t>(a) - static_cast<int32_t>(self->current);
            self->step = diff >> self->shift;
        }
    }
    self->last_key = params.key;

    // While gliding, step sample by sample; once the glide lands (or if none runs)
    // the gain no longer changes, so the rest of the block is one constant.
    // Locals, so the stores to out cannot force the state to be re-read.
    uint32_t i = 0;
    uint32_t current = self->current;
    if (self->ramping) {
        const uint32_t target = self->target;
        const uint32_t step = static_cast<uint32_t>(self->step);
        while (i < n) {
            current += step;
            out[i++] = exp_gain_table[current >> 20];
            if (current == target) {
                self->ramping = 0;
                break;
            }
        }
        self->current = current;
    }
    if (i < n) {
        ramp_hold(out, i, n, exp_gain_table[current >> 20]);
    }
}
