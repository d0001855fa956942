#include "chipsim/core/indicators.h"

#include "chipsim/core/control_regs.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/voice_regs.h"
#include "chipsim/voice/register_images.h"

namespace {

constexpr uint32_t reg_a_static = 134;
constexpr uint32_t reg_a_mode = 135;
constexpr uint32_t reg_pattern_marks = 136;  // bit 7 pattern on, bits 6-0 end marks
constexpr uint32_t reg_pattern_bit0 = 137;   // 137, 138, 139: line A bits 0, 1, 2
constexpr uint32_t reg_b_static = 140;
constexpr uint32_t reg_b_mode = 141;

constexpr uint32_t scanned_sets = 128;       // 64 FM sets, then 64 wave sets
constexpr uint32_t stream_channels = 4;

bool pattern_on() { return (control_reg_read(reg_pattern_marks) & 0x80) != 0; }

uint32_t pattern_at(uint32_t s)
{
    uint32_t a = 0;
    for (uint32_t bit = 0; bit < 3; ++bit)
        a |= ((control_reg_read(reg_pattern_bit0 + bit) >> s) & 1u) << bit;
    return a;
}

// After step s the pattern returns to 0 at an end mark or after step 7.
void step_pattern()
{
    const uint32_t s = device.blink_step;
    const bool end = ((control_reg_read(reg_pattern_marks) >> s) & 1u) != 0 || s >= 7;
    device.blink_step = end ? 0 : static_cast<uint8_t>(s + 1);
}

// The OR of the key registers' indicator bits under mask, read through the voice
// register file as the host would: every FM and wave set, the synth, the four
// stream channels, and the tone generator's control register.
uint32_t scan_key_registers(uint32_t mask)
{
    uint32_t bits = 0;
    for (uint32_t i = 0; i < scanned_sets; ++i) {
        handle_voice_write(0, static_cast<uint8_t>(i), 0);
        bits |= handle_voice_read(10);
    }
    bits |= handle_voice_read(85);
    for (uint32_t k = 0; k < stream_channels; ++k) {
        handle_voice_write(93, static_cast<uint8_t>(k), 0);
        bits |= handle_voice_read(100);
    }
    bits |= handle_control_read(85);
    return bits & mask;
}

uint32_t half_period(uint32_t dividend, const uint32_t (&divisors)[5], uint32_t k)
{
    return dividend / divisors[k < 5 ? k : 0];
}

// One clock: count n samples and toggle once per half period reached. Answers
// the number of toggles.
uint32_t advance_clock(uint32_t& acc, uint32_t length, uint32_t& state, uint32_t n)
{
    if (length == 0) {
        acc = 0;  // a clock without a half period stands still
        return 0;
    }
    acc += n;
    uint32_t toggles = 0;
    while (acc >= length) {
        state = 1 - state;
        acc -= length;
        ++toggles;
    }
    return toggles;
}

}  // namespace

void blink_advance(uint32_t n)
{
    const uint32_t a_toggles = advance_clock(device.blink_a_acc, device.blink_a_length, device.blink_a_state, n);
    for (uint32_t i = 0; i < a_toggles; ++i)
        if (pattern_on())
            step_pattern();
    advance_clock(device.blink_b_acc, device.blink_b_length, device.blink_b_state, n);
}

uint32_t blink_a_period(uint32_t rate, uint32_t k)
{
    static constexpr uint32_t divisors[5] = {36, 32, 24, 16, 8};
    return half_period(rate, divisors, k);
}

uint32_t blink_b_period(uint32_t rate, uint32_t k)
{
    static constexpr uint32_t divisors[5] = {9, 8, 6, 4, 2};
    return half_period(2 * rate, divisors, k);
}

uint32_t read_indicators(uint32_t mode)
{
    switch (mode) {
    case 0: {
        const uint32_t bits = scan_key_registers(0x07);
        if (!pattern_on())
            return bits;
        const uint32_t a = pattern_at(device.blink_step);
        step_pattern();
        return a;
    }
    case 1:
        return pattern_on() ? pattern_at(device.blink_step) : control_reg_read(reg_a_static) & 7u;
    case 2:
        return scan_key_registers(0x08) >> 3;
    default:
        return 0;
    }
}

int indicator_outputs()
{
    uint32_t a = 0;
    switch (control_reg_read(reg_a_mode) & 7u) {
    case 2: a = read_indicators(0); break;
    case 3: a = read_indicators(0); if (device.blink_a_state == 0) a = 0; break;
    case 4: a = control_reg_read(reg_a_static) & 7u; break;
    case 5: a = device.blink_a_state ? control_reg_read(reg_a_static) & 7u : 0; break;
    case 6: a = read_indicators(1); break;
    case 7: a = read_indicators(1); if (device.blink_a_state == 0) a = 0; break;
    default: break;
    }
    uint32_t b = 0;
    switch (control_reg_read(reg_b_mode) & 7u) {
    case 2: b = read_indicators(2); break;
    case 3: b = read_indicators(2) & device.blink_b_state; break;
    case 4: b = control_reg_read(reg_b_static) & 1u; break;
    case 5: b = control_reg_read(reg_b_static) & 1u & device.blink_b_state; break;
    default: break;
    }
    return static_cast<int>(a + 16 * b);
}
