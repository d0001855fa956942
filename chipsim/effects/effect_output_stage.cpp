/*
 * Sets the output stage to its start values and mixes the tone pair with the gain-scaled main
 * pair, writing the result back over the main buses.
 */
#include "chipsim/effects/effect_output_stage.h"

#include "chipsim/effects/effect_unit.h"

void effect_output_stage_init(effect_output_stage& stage)
{
    for (auto& set : stage.filter_coefs) {
        set[0] = 4096;
        for (int c = 1; c < effect_filter_coef_count; ++c)
            set[c] = 0;
    }
    stage.swap = 0;
    stage.gain_left = 0;
    stage.gain_right = 0;
}

namespace {

// (sample x gain) >> 15 on a 64-bit product, truncated to 32 bits.
inline int32_t apply_gain(int32_t sample, int32_t gain)
{
    // A gain of 16384 halves: 1000 becomes 500. The shift rounds down, so -1 at that gain stays
    // -1.
    return static_cast<int32_t>((static_cast<int64_t>(sample) * gain) >> 15);
}

// A bus that is not present reads as silence.
inline int32_t read_bus(const mix_bus* set, int bus, uint32_t i) { return set[bus] ? set[bus][i] : 0; }

// A 32-bit sum that wraps.
inline int32_t wrap_add(int32_t a, int32_t b)
{
    // Added as unsigned because signed overflow is undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

void effect_output_mix_run(effect_unit& unit, uint32_t first, uint32_t count)
{
    if (unit.multi_output)
        return;
    const mix_bus* set = unit.current_set;
    if (!set)
        return;
    const effect_output_stage& stage = unit.output;
    const bool swap = stage.swap == 1;
    // Swap exchanges only the destinations. Each gain stays with its source bus, so gain_left
    // still scales the left main bus when the result goes to the right.
    int32_t* out_left = set[swap ? bus_main_right : bus_main_left];
    int32_t* out_right = set[swap ? bus_main_left : bus_main_right];
    for (uint32_t i = first; i < first + count; ++i) {
        // Both sums are formed before either is stored, because the outputs overwrite the main
        // buses they are read from.
        const int32_t left = wrap_add(read_bus(set, bus_tone_left, i),
                                      apply_gain(read_bus(set, bus_main_left, i), stage.gain_left));
        const int32_t right = wrap_add(read_bus(set, bus_tone_right, i),
                                       apply_gain(read_bus(set, bus_main_right, i), stage.gain_right));
        if (out_left)
            out_left[i] = left;
        if (out_right)
            out_right[i] = right;
    }
}
