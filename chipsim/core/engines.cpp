// The engine glue. Each engine joins here: its create and free in chip order, its
// render in the block, its decoders in the functions below.
#include "chipsim/core/engines.h"

#include <algorithm>

#include "chipsim/core/device_state.h"
#include "chipsim/effects/effect_unit.h"
#include "chipsim/fm/fm_interface.h"
#include "chipsim/sample/fifo_stream_interface.h"
#include "chipsim/sample/stream_player.h"
#include "chipsim/sample/tone_generator.h"
#include "chipsim/sample/synth_interface.h"
#include "chipsim/sample/wave_interface.h"
#include "chipsim/voice/register_images.h"

// The || chain stops at the first create that answers non-zero. If create_synth fails, the three
// after it are not attempted and engines_free runs over all seven. An engine added here also needs
// its free below.
int engines_create(uint32_t rate, mix_param_table* table)
{
    // In chip order: FM engine, wave engine, FIFO stream unit, synth, tone
    // generator, effect unit, stream player.
    if (create_fm_engine(rate, table) != 0 ||
        create_wave_engine(rate, table) != 0 ||
        create_fifo_stream_unit(rate, table) != 0 ||
        create_synth(rate, table) != 0 ||
        create_tone_generator(rate) != 0 ||
        create_effect_unit(static_cast<int>(rate)) != 0 ||
        create_stream_player(rate) != 0) {
        engines_free();
        return -1;
    }
    return 0;
}

// Each free does nothing for an engine that was never made.
void engines_free()
{
    free_fm_engine();
    free_wave_engine();
    free_fifo_stream_unit();
    free_synth();
    free_tone_generator();
    free_effect_unit();
    free_stream_player();
}

uint32_t engines_render_sources(uint32_t n, mix_bus* buses)
{
    render_fm_engine(n, buses);
    render_wave_engine(n, buses);
    // Only this unit reports requests; they are held until the remaining sources have rendered and
    // then returned.
    const uint32_t requests = render_fifo_stream_unit(n, buses);
    render_synth(n, buses);
    render_stream_player(n, buses);
    render_tone_generator(n, buses);
    return requests;
}

void engines_render_output(uint32_t n, mix_bus* buses, int multi, int32_t gain_left, int32_t gain_right)
{
    // The render call below takes no gains, so they are handed over first, anew for each block.
    set_master_gains(gain_left, gain_right);
    render_effect_unit(n, buses, multi);
}

void engine_fm_voice_reg(uint32_t set, uint32_t reg, uint8_t value, int init)
{
    write_fm_voice_reg(set, reg, value, init);
}

void engine_wave_voice_reg(uint32_t set, uint32_t reg, uint8_t value, int init)
{
    write_wave_voice_reg(set, reg, value, init);
}

// The FM engine and the synth both load the user waveform of the same write.
void engine_user_wave_reg(uint32_t reg, uint8_t value)
{
    load_fm_user_wave(reg, value);
    load_synth_user_wave(reg, value);
}
void engine_synth_reg(uint32_t reg, uint8_t value) { route_synth_regs(reg, value); }
void engine_fifo_stream_reg(uint32_t channel, uint32_t reg, uint8_t value) { route_fifo_stream_regs(channel, reg, value); }
// Control registers 44 to 76 and voice registers 122 to 127 share this path; the ranges do not
// overlap, so the number alone tells them apart.
void engine_effect_reg(uint32_t reg, uint8_t value) { route_effect_unit_regs(reg, value); }

void engine_set_fm_level(uint32_t shift, int32_t level)
{
    // The FM and wave setters take the level unsigned; the cast keeps the 32 bits, so a negative
    // level would arrive as a huge one. The synth's setter takes it signed.
    set_fm_level(shift, static_cast<uint32_t>(level));
}

void engine_set_wave_level(uint32_t shift, int32_t level)
{
    set_wave_level(shift, static_cast<uint32_t>(level));
}

void engine_set_synth_level(uint32_t shift, int32_t level)
{
    set_synth_level(shift, level);
}

// These five pass the control register number on unchanged (165 to 167, 77 to 85, 86 to 99, 142 to
// 158 and 160 to 163), so an engine has to match the chip's own numbers.
void engine_synth_send_reg(uint32_t reg, uint8_t value) { set_synth_sends(reg, value); }
void engine_tone_generator_reg(uint32_t reg, uint8_t value) { route_tone_generator_regs(reg, value); }
void engine_stream_player_reg(uint32_t reg, uint8_t value) { route_stream_player_regs(reg, value); }
void engine_fifo_stream_preset_reg(uint32_t reg, uint8_t value) { route_fifo_stream_presets(reg, value); }
void engine_fifo_stream_send_reg(uint32_t reg, uint8_t value) { route_fifo_stream_sends(reg, value); }

// reg is still 168 to 171 and not a channel index; the caller has already derived shift and level
// from the register byte.
void engine_fifo_stream_output(uint32_t reg, uint32_t shift, int32_t level) { set_fifo_stream_output(reg, shift, level); }

void engine_request_effect_clear(int arm) { request_effect_clear(arm); }

void engine_fifo_stream_port(uint32_t channel, uint8_t value) { write_fifo_stream_port(channel, value); }
uint32_t engine_fifo_stream_level(uint32_t channel) { return fifo_stream_level(channel); }
// A write to control register 41 calls this for channels 0 to 3, with one level of 0 to 7 for all
// and a separate enable bit for each.
void engine_fifo_stream_irq(uint32_t channel, uint32_t level, uint32_t enable) { set_fifo_stream_irq(channel, level, enable); }
void engine_stop_fifo_stream(uint32_t channel) { stop_fifo_stream_channel(channel); }

// The sample buffers in info stay the host's property; the stream player's answer is passed back
// unchanged.
int engine_store_stream_buffers(uint32_t channel, const stream_buffer_info* info) { return store_stream_buffers(channel, info); }
int engine_query_stream_player(int arg) { return query_stream_player(arg); }
