// Control register dispatch: the chip core's own registers (resets, FIFO flags,
// sequencer, timers, master levels, indicators, peak meters) and the ranges that
// belong to the engines.
#include "chipsim/core/control_regs.h"

#include "chipsim/core/burst.h"
#include "chipsim/core/chip_reset.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/event_fifo.h"
#include "chipsim/core/indicators.h"
#include "chipsim/core/sequencer.h"
#include "chipsim/core/timers.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"

namespace {

// bit is a mask. Only a 0 to 1 change counts, so holding a reset bit does not repeat the reset:
// from 0x80 to 0xA0 bit 5 rises and bit 7 does not.
bool rising(uint8_t old_value, uint8_t new_value, uint8_t bit)
{
    return (old_value & bit) == 0 && (new_value & bit) != 0;
}

uint32_t selected_sequencer() { return (control_reg_read(8) >> 7) & 1u; }

// Timer 0's run, one-shot and tempo bits gathered from registers 35 to 37.
uint32_t timer0_flags()
{
    // Bit 0 is the OR of three registers, so clearing it in 36 does not stop the timer while 35 or
    // 37 still has it.
    return (control_reg_read(35) & 7u) | (control_reg_read(36) & 1u) | (control_reg_read(37) & 1u);
}

// A timer in tempo mode runs only while sequencer channel 0 runs too.
uint32_t gate_tempo_mode(uint32_t t, uint32_t seq0_run)
{
    // With t = 5 and the sequencer stopped the result is 4, tempo mode without the run bit; with
    // it running, 5. A t without bit 2 passes unchanged. Callers may hand over all of register 11,
    // as only its bit 0 counts.
    return (t & 4) ? (t & 6u) | (t & seq0_run & 1u) : t;
}

void write_register0(uint8_t old_value, uint8_t v)
{
    // Stored before the resets run; chip_reset leaves this register alone, so the image survives
    // it.
    control_reg_write(0, v & 0xE0);
    if (rising(old_value, v, 0x80))
        chip_reset();
    // Called on every write, not only on the edge: without a rise of bit 6 it passes 0.
    engine_request_effect_clear(rising(old_value, v, 0x40) ? 1 : 0);
    if (rising(old_value, v, 0x20))
        reset_voice_registers();
}

void write_register1(uint8_t old_value, uint8_t v)
{
    control_reg_write(1, v & 0xF0);
    if (rising(old_value, v, 0x80))
        burst_reset();
    if (rising(old_value, v, 0x40))
        seq_fifo_reset(0);
    if (rising(old_value, v, 0x20))
        seq_fifo_reset(1);
    if (rising(old_value, v, 0x10))
        event_fifo_reset();
}

void write_tempo_low(uint8_t v)
{
    control_reg_write(10, v);
    // Register 9 only stores its byte, so a new tempo takes effect here: 9 = 1 and 10 = 0x2C give
    // 300. The high byte must be written first.
    uint32_t tempo = control_reg_read(9) * 256u + v;
    if (tempo == 0)
        tempo = 0x10000;
    // Both timers follow the tempo of sequencer 0; one set for channel 1 leaves them as they are.
    const uint32_t ch = selected_sequencer();
    seq_set_tempo(ch, tempo);
    if (ch == 0) {
        timer_set_tempo(0, tempo);
        timer_set_tempo(1, tempo);
    }
}

void write_sequencer_run(uint8_t v)
{
    // Stored first, since gate_tempo_timers reads bit 0 back. Bits 4 and 5 are used for this write
    // alone and are not kept in the image.
    control_reg_write(11, v & 3);
    seq_start_stop(0, v & 1u, (v >> 4) & 1u, device.ms_count);
    seq_start_stop(1, (v >> 1) & 1u, (v >> 5) & 1u, device.ms_count);
    gate_tempo_timers();
}

void write_end_position(uint8_t v)
{
    control_reg_write(15, v);
    // Like the tempo, the position is applied only by its lowest byte: 0, 1, 0 in 12 to 14 and
    // 0x10 here give 0x00010010.
    const uint32_t position = (uint32_t{control_reg_read(12)} << 24) | (uint32_t{control_reg_read(13)} << 16) |
                              (uint32_t{control_reg_read(14)} << 8) | v;
    seq_set_end(selected_sequencer(), position);
}

void write_timer0_control(uint32_t reg, uint8_t v)
{
    // The image must be current before timer0_flags gathers the three registers from it.
    control_reg_write(reg, reg == 35 ? v & 7 : v & 1);
    timer_control(0, gate_tempo_mode(timer0_flags(), control_reg_read(11)), device.ms_count);
}

void write_timer1_control(uint8_t v)
{
    control_reg_write(40, v & 7);
    timer_control(1, gate_tempo_mode(v & 7u, control_reg_read(11)), device.ms_count);
}

void write_stream_request_level(uint8_t v)
{
    control_reg_write(41, v & 7);
    for (uint32_t k = 0; k < 4; ++k)
        engine_fifo_stream_irq(k, v & 7u, (device.irq_enable >> k) & 1u);
}

void write_effect_register(uint32_t reg, uint8_t old_value, uint8_t v)
{
    // Raising hold clears the whole effect register range before it is decoded.
    if (reg == 48 && rising(old_value, v, 0x80))
        control_regs_clear_range();
    engine_effect_reg(reg, v);
}

// Register 102 derives the read-only output configuration in register 128.
void write_output_config(uint8_t v)
{
    control_reg_write(102, v);
    uint8_t config = 0;
    // Bit 0 set gives 0. Otherwise v = 0 gives 3 | 8 = 0x0B and v = 0x30 gives 5 | 0x10 = 0x15.
    if ((v & 1) == 0)
        config = static_cast<uint8_t>(((v & 0x10) ? 5 : 3) | ((v & 0x20) ? 0x10 : 0x08));
    control_reg_write(128, config);
}

// Registers 135 and 141: a new blink rate restarts that clock's half period.
void write_blink_mode(uint32_t reg, uint8_t old_value, uint8_t v)
{
    control_reg_write(reg, v & 0x77);
    const uint32_t k = (v >> 4) & 7u;
    // A change in the low bits alone, such as 0x30 to 0x35, is stored but leaves the running half
    // period untouched.
    if (k == ((old_value >> 4) & 7u))
        return;
    if (reg == 135) {
        device.blink_a_acc = 0;
        device.blink_a_length = blink_a_period(device.rate, k);
    } else {
        device.blink_b_acc = 0;
        device.blink_b_length = blink_b_period(device.rate, k);
    }
}

} // namespace

void gate_tempo_timers()
{
    const uint32_t seq0_run = control_reg_read(11) & 1u;
    const uint32_t t0 = timer0_flags();
    // A timer outside tempo mode does not depend on register 11 and gets no timer_control call
    // here.
    if (t0 & 4)
        timer_control(0, gate_tempo_mode(t0, seq0_run), device.ms_count);
    const uint32_t t1 = control_reg_read(40);
    if (t1 & 4)
        timer_control(1, gate_tempo_mode(t1, seq0_run), device.ms_count);
}

void handle_control_write(uint32_t reg, uint8_t v)
{
    if (reg > 255)
        return;
    // Read before anything is stored, because the edge and blink checks compare against it.
    const uint8_t old_value = control_reg_read(reg);
    switch (reg) {
    case 0: write_register0(old_value, v); return;
    case 1: write_register1(old_value, v); return;
    case 2: control_reg_write(2, v & 0x80); return;
    case 8:
        control_reg_write(8, v & 0x87);
        seq_set_threshold((v >> 7) & 1u, v & 7u);
        return;
    case 10: write_tempo_low(v); return;
    case 11: write_sequencer_run(v); return;
    case 15: write_end_position(v); return;
    case 20: control_reg_write(20, v & 3); return;
    case 24:
    case 25: control_reg_write(reg, v & 0x7F); return;
    case 26:
        control_reg_write(26, v & 0x7F);
        engine_set_fm_level(register_level_shift(v), register_level_gain(v));
        return;
    case 27:
        control_reg_write(27, v & 0x7F);
        engine_set_wave_level(register_level_shift(v), register_level_gain(v));
        return;
    case 29:
        control_reg_write(29, v & 0x7F);
        engine_set_synth_level(register_level_shift(v), register_level_gain(v));
        return;
    case 32:
        control_reg_write(32, v & 0x7F);
        timer_set_prescale(0, v & 0x7Fu);
        timer_set_prescale(1, v & 0x7Fu);
        return;
    case 34:
        control_reg_write(34, v & 0x7F);
        timer_set_count(0, v & 0x7Fu);
        return;
    case 35:
    case 36:
    case 37: write_timer0_control(reg, v); return;
    case 39:
        control_reg_write(39, v & 0x7F);
        timer_set_count(1, v & 0x7Fu);
        return;
    case 40: write_timer1_control(v); return;
    case 41: write_stream_request_level(v); return;
    case 102: write_output_config(v); return;
    case 134: control_reg_write(134, v & 7); return;
    case 135:
    case 141: write_blink_mode(reg, old_value, v); return;
    case 140: control_reg_write(140, v & 1); return;
    default: break;
    }
    // Reached only by registers without a case above, so 102 is not stored plainly although it
    // lies in 100 to 127.
    if ((reg >= 4 && reg <= 7) || reg == 9 || (reg >= 12 && reg <= 14) || reg == 28 ||
        (reg >= 100 && reg <= 127) || (reg >= 129 && reg <= 133) || (reg >= 136 && reg <= 139)) {
        control_reg_write(reg, v);
    } else if (reg >= 44 && reg <= 76) {
        // From here to 167 the engine's decoder gets the raw byte; no image is stored at this
        // level.
        write_effect_register(reg, old_value, v);
    } else if (reg >= 77 && reg <= 85) {
        engine_tone_generator_reg(reg, v);
    } else if (reg >= 86 && reg <= 99) {
        engine_stream_player_reg(reg, v);
    } else if (reg >= 142 && reg <= 158) {
        engine_fifo_stream_preset_reg(reg, v);
    } else if (reg >= 160 && reg <= 163) {
        engine_fifo_stream_send_reg(reg, v);
    } else if (reg >= 165 && reg <= 167) {
        engine_synth_send_reg(reg, v);
    } else if (reg >= 168 && reg <= 171) {
        control_reg_write(reg, v & 0x7F);
        engine_fifo_stream_output(reg, register_level_shift(v), register_level_gain(v));
    }
    // Everything else (3, 16-19, 21-23, 30, 31, 33, 38, 42, 43, 128, 159, 164,
    // 172-255) ignores host writes.
}

namespace {

// Register 3: the FIFO flags of both sequencer channels and the event FIFO.
uint8_t fifo_flags()
{
    // Bit 0 is set in every answer. With s0 = 3, s1 = 0 and bit 1 of the event status clear, the
    // result is 1 | 2 | 0x20 = 0x23.
    const uint32_t s0 = seq_fifo_status(0);
    const uint32_t s1 = seq_fifo_status(1);
    uint8_t flags = 1;
    flags |= (s0 & 1) ? 0x02 : 0;
    flags |= (s1 & 1) ? 0x04 : 0;
    flags |= (s0 & 2) ? 0x20 : 0;
    flags |= (s1 & 2) ? 0x40 : 0;
    flags |= (event_fifo_status() & 2) ? 0x80 : 0;
    return flags;
}

// Register 16 latches the whole position: the other three bytes go to 17 to 19.
uint8_t read_position()
{
    // Later reads of 17 to 19 answer these images, so all four bytes belong to one moment even
    // while the sequencer moves on. The host must read 16 first.
    const uint32_t position = seq_read_position(selected_sequencer());
    control_reg_write(17, static_cast<uint8_t>(position >> 16));
    control_reg_write(18, static_cast<uint8_t>(position >> 8));
    control_reg_write(19, static_cast<uint8_t>(position));
    return static_cast<uint8_t>(position >> 24);
}

uint8_t read_stream_player_readback(uint32_t reg)
{
    // Register 94 selects one of four records, and a null record reads as 0.
    const uint8_t* record = stream_readback_regs(control_reg_read(94) & 3u);
    return record ? record[stream_readback_offset(reg)] : 0;
}

} // namespace

uint8_t handle_control_read(uint32_t reg)
{
    if (reg > 255)
        return 0xFF;
    switch (reg) {
    case 3: return fifo_flags();
    case 16: return read_position();
    case 33: return static_cast<uint8_t>(timer_read(0));
    case 38: return static_cast<uint8_t>(timer_read(1));
    case 252:
    case 253: {
        // Reading a peak clears it, so each read covers the time since the previous one.
        const uint8_t peak = control_reg_read(reg);
        control_reg_write(reg, 0);
        return peak;
    }
    default: break;
    }
    // These answer from the player's readback record instead of the register image.
    if (reg >= 95 && reg <= 99)
        return read_stream_player_readback(reg);
    return control_reg_read(reg);
}
