#include "chipsim/voice/voice_filter.h"

#include <algorithm>
#include <new>

#include "chipsim/tables/voice_tables.h"
#include "chipsim/voice/voice_filter_chain.h"

namespace {
constexpr int32_t level_min = 8;
constexpr int32_t level_max = 8184; // 0x1FF8
constexpr int32_t level_shift = 17; // env_level, targets and offsets are levels << 17

void update_targets(voice_filter* f) {
    const int32_t follow = f->key_follow_on ? f->key_follow : 0;
    for (int i = 0; i < 5; ++i) {
        int32_t level = f->raw_level[i] + follow;
        if (i == 3) {
            level += f->cutoff_offset; // the sustain level also takes the mix offset
        }
        f->target[i] = std::clamp(level, level_min, level_max) << level_shift;
    }
}

void update_resonance(voice_filter* f) {
    const int32_t index = std::clamp(f->raw_resonance + f->resonance_offset, 0, 31);
    f->res_coef = resonance_table[index];
}

// A new random modulation goal: a noise value scaled to +-(32 << depth) levels.
// Without depth there is nothing to draw (and the shared sequence is left alone).
int32_t draw_random_target(const voice_filter* f) {
    if (f->lfo_depth == 0) {
        return 0;
    }
    return noise_next() * (1 << (f->lfo_depth + 7));
}

// Moves env_level toward target by rate; true once it sits on the target.
bool approach(int32_t& level, int32_t target, int32_t rate) {
    if (level == target) {
        return true;
    }
    if (level < target) {
        level += rate;
        if (level >= target) {
            level = target;
            return true;
        }
    } else {
        level -= rate;
        if (level <= target) {
            level = target;
            return true;
        }
    }
    return false;
}

// One unclamped step toward target (sustain and release track their level).
void track(int32_t& level, int32_t target, int32_t rate) {
    if (level < target) {
        level += rate;
    } else if (level > target) {
        level -= rate;
    }
}

void step_envelope(voice_filter* f) {
    switch (f->env_state) {
    case filter_env_key_on:
        f->env_level = f->target[0];
        if (f->lfo_restart == 1) {
            f->lfo_phase = 0;
        }
        f->random_target = draw_random_target(f); // drawn whatever the LFO mode
        f->random_value = 0;
        f->env_state = filter_env_attack;
        return;
    case filter_env_attack:
        f->lfo_phase += f->lfo_step;
        if (f->rate_attack != 0 && approach(f->env_level, f->target[1], f->rate_attack)) {
            f->env_state = filter_env_decay;
        }
        return;
    case filter_env_decay:
        f->lfo_phase += f->lfo_step;
        if (f->rate_decay != 0 && approach(f->env_level, f->target[2], f->rate_decay)) {
            f->env_state = filter_env_sustain;
        }
        return;
    case filter_env_sustain:
        f->lfo_phase += f->lfo_step;
        track(f->env_level, f->target[3], f->rate_sustain);
        return;
    case filter_env_release:
        f->lfo_phase += f->lfo_step;
        if (f->hold == 0 || f->hold_enabled == 0) {
            track(f->env_level, f->target[4], f->rate_release);
        }
        return;
    default:
        f->lfo_phase += f->lfo_step;
        f->env_level = 0;
        return;
    }
}
} // namespace

voice_filter::voice_filter() { voice_filter_construct(this, 48000); }

voice_filter::voice_filter(uint32_t rate) { voice_filter_construct(this, rate); }

voice_filter::~voice_filter() { voice_filter_destroy(this); }

void voice_filter_construct(voice_filter* self, uint32_t rate) {
    const int r = voice_rate_index(rate);
    self->band = 0;
    self->low = 0;
    self->env_state = filter_env_off;
    self->env_level = 0;
    self->lfo_phase = 0;
    self->rate_table = filter_rate_table[r];
    self->lfo_rate_table = filter_lfo_rate_table[r];
    self->lfo_wave = filter_lfo_wave_table[0];
    self->lfo_step = self->lfo_rate_table[0];
    self->coef_mantissa = cutoff_coef_mantissa[r];
    self->coef_shift = cutoff_coef_shift[r];
    self->lfo_restart = 0;
    self->no_release = 0;
    self->hold_enabled = 0;
    self->key_follow_on = 0;
    self->resonance_offset = 0;
    self->cutoff_offset = 0;
    self->key_follow = 0;
    self->rate_attack = self->rate_decay = self->rate_sustain = self->rate_release = 0;
    self->res_coef = 0;
    self->raw_resonance = 0;
    for (int i = 0; i < 5; ++i) {
        self->target[i] = 0;
        self->raw_level[i] = 0;
    }
    self->hold = 0;
    self->lfo_random = 0;
    self->lfo_depth = 0;
    self->random_target = 0;
    self->random_value = 0;
    self->random_slew = self->rate_table[31];
    // The handle leaves the shared seed alone. Made like every part of an engine:
    // a failed allocation leaves it null (make_voice_filter then gives up).
    self->noise.reset(new (std::nothrow) noise_source(0u, 0));
}

std::unique_ptr<voice_filter> make_voice_filter(uint32_t rate) {
    std::unique_ptr<voice_filter> f(new (std::nothrow) voice_filter(rate));
    if (f && !f->noise) {
        f.reset();
    }
    return f;
}

void voice_filter_destroy(voice_filter* self) { self->noise.reset(); }

void delete_voice_filter(voice_filter* self, int32_t flags) {
    if (self == nullptr) {
        return;
    }
    voice_filter_destroy(self);
    if (flags & 1) {
        delete self;
    }
}

void voice_filter_set_params(voice_filter* self, const voice_filter_params& params) {
    self->no_release = params.no_release;
    self->hold_enabled = params.hold_enabled;
    self->lfo_restart = params.lfo_restart & 1;
    self->key_follow_on = (params.key_follow_1 == 1 || params.key_follow_2 == 1) ? 1 : 0;
    self->raw_resonance = params.resonance & 31;
    update_resonance(self);
    self->rate_attack = self->rate_table[params.env_rate[0] & 31];
    self->rate_decay = self->rate_table[params.env_rate[1] & 31];
    self->rate_sustain = self->rate_table[params.env_rate[2] & 31];
    self->rate_release = self->rate_table[params.env_rate[3] & 31];
    for (int i = 0; i < 5; ++i) {
        self->raw_level[i] = params.cutoff_level[i] & 0x1FFF;
    }
    update_targets(self);
    self->lfo_random = params.lfo_random & 1;
    self->lfo_step = self->lfo_rate_table[params.lfo_rate & 7];
    if (self->lfo_random == 1) {
        self->lfo_step *= 2;
    }
    self->lfo_depth = params.lfo_depth & 7;
    self->lfo_wave = filter_lfo_wave_table[self->lfo_depth];
}

void voice_filter_set_key_follow(voice_filter* self, int32_t value) {
    self->key_follow = value & 0x1FF8;
    update_targets(self);
}

void voice_filter_set_resonance_offset(voice_filter* self, int32_t value) {
    // Any offset beyond +-64 clamps the index the same way; bounding it keeps the
    // sums in range for every value a caller passes.
    self->resonance_offset = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} - 32, -64, 64));
    update_resonance(self);
}

void voice_filter_set_cutoff_offset(voice_filter* self, int32_t value) {
    // Offsets beyond +-16384 levels clamp the sustain target the same way.
    self->cutoff_offset =
        static_cast<int32_t>(std::clamp<int64_t>((int64_t{value} - 64) * 128, -16384, 16384));
    update_targets(self);
}

void voice_filter_set_hold(voice_filter* self, int32_t value) {
    self->hold = static_cast<uint8_t>(value & 0xFF);
}

void voice_filter_key(voice_filter* self, int32_t kind) {
    switch (kind) {
    case filter_key_on:
        // Restarts the envelope only from off or release; always clears the memory.
        if (self->env_state == filter_env_off || self->env_state == filter_env_release) {
            self->env_state = filter_env_key_on;
        }
        self->band = 0;
        self->low = 0;
        return;
    case filter_key_off:
        if (self->env_state >= filter_env_key_on && self->no_release == 0) {
            self->env_state = filter_env_release;
        }
        return;
    case filter_key_reset:
        self->env_state = filter_env_off;
        self->band = 0;
        self->low = 0;
        return;
    default:
        return;
    }
}

int32_t voice_filter_state(const voice_filter* self) { return self->env_state; }

namespace {

// The envelope step, the modulation and the coefficient lookup of one sample:
// everything of a sample that does not depend on the signal.
inline int32_t next_coefficient(voice_filter* self) {
    const uint32_t old_phase = self->lfo_phase;
    step_envelope(self);

    int32_t offset;
    if (self->lfo_random == 0) {
        offset = self->lfo_wave[self->lfo_phase >> 20] * (1 << level_shift);
    } else {
        if (self->lfo_phase < old_phase) {
            self->random_target = draw_random_target(self);
        }
        if (self->random_value < self->random_target) {
            self->random_value += self->random_slew;
        } else {
            self->random_value -= self->random_slew;
        }
        offset = self->random_value;
    }

    const int32_t index = std::clamp((self->env_level + offset) >> level_shift, level_min, level_max);
    return (self->coef_mantissa[index] * 16) >> self->coef_shift[index];
}

// A run of samples in a state that cannot end within it, with the triangle
// modulation: sustain and release (the level tracks its target unless it is
// held), and an attack or decay of rate 0 (the level stands). The run needs no
// state test per sample.
template <bool Moves>
void steady_run(voice_filter* self, uint32_t n, int32_t* __restrict coef, int32_t target, int32_t rate) {
    int32_t level = self->env_level;
    uint32_t phase = self->lfo_phase;
    const uint32_t step = self->lfo_step;
    const int32_t* wave = self->lfo_wave;
    const uint16_t* mantissa = self->coef_mantissa;
    const uint8_t* shift = self->coef_shift;
    for (uint32_t i = 0; i < n; ++i) {
        phase += step;
        if constexpr (Moves) {
            track(level, target, rate);
        }
        const int32_t offset = wave[phase >> 20] * (1 << level_shift);
        const int32_t index = std::clamp((level + offset) >> level_shift, level_min, level_max);
        coef[i] = (mantissa[index] * 16) >> shift[index];
    }
    self->env_level = level;
    self->lfo_phase = phase;
}

} // namespace

void voice_filter_coefficients(voice_filter* self, uint32_t n, int32_t* coef) {
    if (self->lfo_random == 0) {
        if (self->env_state == filter_env_sustain) {
            steady_run<true>(self, n, coef, self->target[3], self->rate_sustain);
            return;
        }
        if ((self->env_state == filter_env_attack && self->rate_attack == 0) ||
            (self->env_state == filter_env_decay && self->rate_decay == 0)) {
            steady_run<false>(self, n, coef, 0, 0);
            return;
        }
        if (self->env_state == filter_env_release) {
            if (self->hold != 0 && self->hold_enabled != 0) {
                steady_run<false>(self, n, coef, 0, 0);
            } else {
                steady_run<true>(self, n, coef, self->target[4], self->rate_release);
            }
            return;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        coef[i] = next_coefficient(self);
    }
}

int32_t voice_filter_process(voice_filter* self, int32_t x) {
    const int32_t c = next_coefficient(self);
    return voice_filter_chain_step(self->band, self->low, self->res_coef, c, x);
}

// The 16-byte block:
//   0      ---xxxxx resonance
//   1      xxx----- LFO depth
//   1      ---x---- LFO random
//   1      ----x--- LFO restart
//   1      -----xxx LFO rate
//   2-11   ---xxxxx xxxxxxxx cutoff levels 1-5, high byte first
//   12     x------- no release
//   13     x------- hold enabled
//   14     x------- key follow 1
//   15     x------- key follow 2
//   12-15  ---xxxxx envelope rates: attack, decay, sustain, release
int decode_voice_filter_block(voice_filter_params* out, const uint8_t* b) {
    if (out == nullptr || b == nullptr) {
        return 0;
    }
    out->resonance = b[0] & 0x1F;
    out->lfo_depth = b[1] >> 5;
    out->lfo_random = (b[1] >> 4) & 1;
    out->lfo_restart = (b[1] >> 3) & 1;
    out->lfo_rate = b[1] & 7;
    for (int i = 0; i < 5; ++i) {
        out->cutoff_level[i] = static_cast<int32_t>(((b[2 + 2 * i] & 0x1Fu) << 8) | b[3 + 2 * i]);
    }
    out->no_release = b[12] >> 7;
    out->hold_enabled = b[13] >> 7;
    out->key_follow_1 = b[14] >> 7;
    out->key_follow_2 = b[15] >> 7;
    for (int i = 0; i < 4; ++i) {
        out->env_rate[i] = b[12 + i] & 0x1F;
    }
    return 1;
}
