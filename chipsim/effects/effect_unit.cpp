#include "chipsim/effects/effect_unit.h"

#include <algorithm>
#include <cstring>

namespace {

using unit_lock = std::lock_guard<std::mutex>;

bool has_converter_tables(int32_t rate)
{
    return rate == 22050 || rate == 24000 || rate == 32000 || rate == 44100;
}

// Samples of the bus set at the 48 kHz rate, one core step and one output mix
// each. While the core is idle its steps change nothing, and the mixes run as
// one pass. Otherwise the mixes still run as one pass after the steps: a step
// and a mix touch only their own sample of the buses, the mix holds no state,
// and no step reads what a mix writes.
void process_48k(effect_unit& unit, const mix_bus* set, uint32_t count)
{
    unit.current_set = set;
    if (!effect_core_live(unit.core)) {
        effect_output_mix_run(unit, 0, count);
        unit.sample_index = count;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        unit.sample_index = i;
        effect_core_step(unit);
    }
    effect_output_mix_run(unit, 0, count);
}

// The buses that leave the unit: the output pair, and in eight-output mode also
// the direct outputs and the alternative pair.
int output_bus_count(int multi) { return multi ? rate_conv_output_rings : 2; }

// The 48 kHz buses the up-conversion fills: all 13 while the core step runs;
// otherwise only those the output mix and the way down read, since the
// converter's rings keep every bus's history either way.
void buses_to_convert(const effect_unit& unit, int multi, mix_bus* set)
{
    const bool live = effect_core_live(unit.core);
    for (int b = 0; b < mix_bus_count; ++b) {
        const bool read = live || b == bus_main_left || b == bus_main_right ||
                          (multi ? (b >= bus_direct_0 && b <= bus_direct_3) || b >= bus_alt_left
                                 : b == bus_tone_left || b == bus_tone_right);
        set[b] = read ? unit.internal_set[b] : nullptr;
    }
}

void clamp_outputs(mix_bus* buses, uint32_t n, int multi)
{
    const int count = output_bus_count(multi);
    for (int k = 0; k < count; ++k) {
        int32_t* bus = buses[rate_conv_output_buses[k]];
        if (!bus)
            continue;
        for (uint32_t i = 0; i < n; ++i)
            bus[i] = std::clamp(bus[i], -32767, 32767);
    }
}

} // namespace

void effect_unit_init(effect_unit& unit, int32_t rate)
{
    effect_output_stage_init(unit.output);
    effect_core_init(unit.core);
    rate_converter_init(unit.converter);
    unit.clear_armed = 0;
    unit.hold = 0;
    unit.multi_output = 0;
    unit.rate = has_converter_tables(rate) ? rate : 48000;
    std::memset(unit.internal_buses, 0, sizeof unit.internal_buses);
    for (int b = 0; b < mix_bus_count; ++b)
        unit.internal_set[b] = unit.internal_buses[b];
    unit.current_set = nullptr;
    unit.sample_index = 0;
    rate_converter_setup(unit.converter, unit.rate);
}

void effect_unit_render(effect_unit& unit, uint32_t n, mix_bus* buses, int multi)
{
    unit_lock hold(unit.lock);
    unit.multi_output = multi;
    if (!buses)
        return;
    if (unit.rate == 48000) {
        process_48k(unit, buses, n);
    } else {
        rate_converter& rc = unit.converter;
        mix_bus local[mix_bus_count];
        std::copy(buses, buses + mix_bus_count, local);
        uint32_t remaining = n;
        for (;;) {
            const uint32_t c = std::min(remaining, effect_pass_samples);
            const uint32_t m = rate_converter_count48(rc, c);
            rate_converter_push_in(rc, c, local);
            mix_bus targets[mix_bus_count];
            buses_to_convert(unit, multi, targets);
            rate_converter_up(rc, m, targets);
            process_48k(unit, unit.internal_set, m);
            rate_converter_push_out(rc, m, unit.internal_set, multi);
            rate_converter_down(rc, c, local, multi);
            remaining -= c;
            if (remaining == 0)
                break;
            for (mix_bus& bus : local)
                if (bus)
                    bus += c;
        }
    }
    clamp_outputs(buses, n, multi);
}

void effect_unit_set_master_gains(effect_unit& unit, int32_t gain_left, int32_t gain_right)
{
    unit.output.gain_left = gain_left;
    unit.output.gain_right = gain_right;
}

void effect_unit_arm_clear(effect_unit& unit, int a)
{
    if (a < 0 || a > 1)
        return;
    unit_lock hold(unit.lock);
    if (a == 0 && unit.clear_armed == 1)
        effect_unit_clear_program(unit);
    unit.clear_armed = a;
}

void effect_unit_clear_program(effect_unit& unit)
{
    effect_core_clear_program(unit.core);
}

void effect_unit_control(effect_unit& unit, int hold, int run, int select)
{
    unit_lock guard(unit.lock);
    if (hold == 0 && unit.hold == 1) {
        // Releasing the hold resets core and converter and ends this write.
        effect_unit_reset(unit);
        unit.hold = 0;
        return;
    }
    unit.hold = hold;
    effect_core_select_memory(unit.core, select);
    if (run == 0)
        effect_core_stop(unit.core);
    else if (run == 1 && unit.hold == 0)
        effect_core_start(unit.core);
}

void effect_unit_reset(effect_unit& unit)
{
    effect_core_reset(unit.core);
    rate_converter_reset(unit.converter);
}

void effect_unit_set_address(effect_unit& unit, int32_t address)
{
    unit_lock hold(unit.lock);
    effect_core_set_address(unit.core, address);
}

void effect_unit_write_word(effect_unit& unit, uint32_t high, uint32_t low)
{
    unit_lock hold(unit.lock);
    effect_core_write_word(unit.core, high, low);
}

void effect_unit_set_memory_split(effect_unit& unit, int32_t k, int32_t mode, int32_t flag)
{
    unit_lock hold(unit.lock);
    if (k >= 0 && k <= 8)
        effect_core_set_split(unit.core, effect_delay_words - 1024 * k);
    if (mode >= 0 && mode <= 3)
        effect_core_set_mode(unit.core, mode + 1);
    if (flag == 0 || flag == 1)
        effect_core_set_flag(unit.core, flag);
}

void effect_unit_set_update_range(effect_unit& unit, int32_t start, int32_t end)
{
    unit_lock hold(unit.lock);
    if (end < start)
        return;
    effect_core_set_update_range(unit.core, start, end);
}

void effect_unit_write_port47(effect_unit& unit, uint32_t word)
{
    // The port has no function; the write only passes through the lock.
    (void)word;
    unit_lock hold(unit.lock);
}

void effect_unit_set_filter_coefs(effect_unit& unit, int32_t set, uint16_t c0, uint16_t c1, uint16_t c2,
                                  uint16_t c3, uint16_t c4)
{
    unit_lock hold(unit.lock);
    if (set < 0 || set >= effect_filter_sets)
        return;
    const uint16_t values[effect_filter_coef_count] = {c0, c1, c2, c3, c4};
    for (int c = 0; c < effect_filter_coef_count; ++c)
        unit.output.filter_coefs[set][c] = static_cast<int16_t>(values[c]);
}

void effect_unit_set_swap(effect_unit& unit, int32_t flag)
{
    unit_lock hold(unit.lock);
    if (flag == 0 || flag == 1)
        unit.output.swap = flag;
}
