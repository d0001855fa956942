// The tone generator object, its setters and its block render.
#include "chipsim/sample/tone_generator.h"

#include <new>

#include "chipsim/sample/engine_rate.h"
#include "chipsim/tables/fm_tables.h"

namespace {

// One global generator is held here, and the setters do nothing while there is none. They mask
// their arguments and store them in it. Levels, master and pan are read afresh at render time,
// while key edges and pitch changes also raise pending flags. The render consumes those flags at
// the start of a keyed block, so a new pitch or a phase restart takes effect on a block boundary.
tone_generator* g_tone = nullptr;

// The sine is waveform 0 of the built-in set.
const int16_t* const sine = fm_waveform_table[0];

// Phase step per unit of (F-number << block): 2^20 of them per cycle at 48 kHz,
// so an oscillator sounds at F x 2^block x 48000 / 2^20 Hz at every rate.
constexpr uint32_t step_numerator = 0xBB80000u;   // 48000 << 12

} // namespace

tone_generator* tone_generator_instance() { return g_tone; }

int create_tone_generator(uint32_t rate)
{
    tone_generator* t = new (std::nothrow) tone_generator;
    if (t == nullptr)
        return -1;
    t->rate = sample_engine_rate(rate);
    t->level_ramp_obj.reset(new (std::nothrow) level_ramp(rate));
    t->pan_ramp_obj.reset(new (std::nothrow) pan_ramp(rate));
    // A failed create deletes only the new object, so a generator already running stays in place
    // with its settings.
    if (!t->level_ramp_obj || !t->pan_ramp_obj) {
        delete t;
        return -1;
    }
    free_tone_generator(); // a second create replaces the first rather than leaking it
    g_tone = t;
    return 0;
}

void free_tone_generator()
{
    delete g_tone;
    g_tone = nullptr;
}

void tone_generator_set_level(uint32_t osc, uint32_t level)
{
    if (g_tone != nullptr && osc < 2)
        g_tone->osc[osc].gain = level_to_gain(static_cast<int32_t>(level & 31));
}

void tone_generator_set_frequency(uint32_t osc, uint32_t block, uint32_t fnum)
{
    // An osc above 1 stores nothing but still raises the pitch flag, which just recomputes the
    // same steps.
    if (g_tone == nullptr)
        return;
    if (osc < 2) {
        g_tone->osc[osc].block = static_cast<int32_t>(block & 7);
        g_tone->osc[osc].fnum = static_cast<int32_t>(fnum & 0x3FF);
    }
    g_tone->flags |= tone_pending_pitch;
}

void tone_generator_set_pan(uint32_t pan, uint32_t bypass)
{
    if (g_tone != nullptr) {
        g_tone->pan = static_cast<int32_t>(pan & 31);
        g_tone->pan_bypass = static_cast<int32_t>(bypass & 1);
    }
}

void tone_generator_set_master_volume(uint32_t level)
{
    if (g_tone != nullptr)
        g_tone->master = static_cast<int32_t>(level & 31);
}

void tone_generator_key(uint32_t key)
{
    if (g_tone == nullptr)
        return;
    // Only a change of key raises a flag, so repeating key 1 does not restart the tone. Any value
    // other than 1 counts as key off.
    if (key == 1) {
        if (g_tone->key == 0) {
            g_tone->key = 1;
            g_tone->flags |= tone_pending_key_on;
        }
    } else if (g_tone->key == 1) {
        g_tone->key = 0;
        g_tone->flags |= tone_pending_key_off;
    }
}

void tone_generator_render(uint32_t n, mix_bus* buses)
{
    tone_generator* t = g_tone;
    if (t == nullptr || t->level_ramp_obj == nullptr || buses == nullptr)
        return;
    if (n > static_cast<uint32_t>(mix_bus_samples))
        n = mix_bus_samples;
    for (uint32_t o = 0; o < n;) {
        const uint32_t c = n - o < tone_block_max ? n - o : tone_block_max;
        // Key off cuts the tone without a fade. A pending pitch flag survives this branch and is
        // applied in the first keyed block.
        if (t->key != 1) {
            // The buses keep the zeros of the block; the generator falls silent.
            t->active = 0;
            t->flags &= ~tone_pending_key_off;
            o += c;
            continue;
        }
        const int64_t m = level_to_gain(t->level_ramp_obj.get(), t->master);
        const int64_t pl = t->pan_bypass ? 0x7FFF : pan_gain_left(t->pan_ramp_obj.get(), t->pan);
        const int64_t pr = t->pan_bypass ? 0x7FFF : pan_gain_right(t->pan_ramp_obj.get(), t->pan);
        if (t->flags & (tone_pending_key_on | tone_pending_key_off)) {
            // Phases restart only from silence: a key off and on between two renders leaves active
            // at 1, and the tone runs on unbroken.
            if (t->active == 0 && t->key == 1)
                t->osc[0].phase = t->osc[1].phase = 0;
            t->active = static_cast<uint8_t>(t->key);
        }
        if (t->flags & tone_pending_pitch) {
            // At rate 48000 r is 4096, so F-number 512 with block 4 gives 8192 x 4096 = 2^25, a
            // cycle of 128 samples or 375 Hz. The phase is kept, so a pitch change causes no jump
            // in the waveform.
            const uint32_t r = step_numerator / t->rate;
            for (tone_oscillator& osc : t->osc)
                osc.step = (static_cast<uint32_t>(osc.fnum) << osc.block) * r;
        }
        t->flags = 0;
        int32_t* left = buses[bus_tone_left] + o;
        int32_t* right = buses[bus_tone_right] + o;
        tone_oscillator& a = t->osc[0];
        tone_oscillator& b = t->osc[1];
        for (uint32_t j = 0; j < c; ++j) {
            int32_t s = 0;
            if (t->active == 1)
                s = ((sine[a.phase >> 22] * a.gain) >> 15) + ((sine[b.phase >> 22] * b.gain) >> 15);
            a.phase += a.step;
            b.phase += b.step;
            const int64_t v = (m * s) >> 15;
            left[j] = static_cast<int32_t>((v * pl) >> 15);
            right[j] = static_cast<int32_t>((v * pr) >> 15);
        }
        o += c;
    }
}

void render_tone_generator(uint32_t n, mix_bus* buses) { tone_generator_render(n, buses); }
