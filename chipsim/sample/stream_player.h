// The stream player: two channels that loop 16-bit stereo buffers living in the
// host's memory (handed over with Hw_SetInfo) at a source rate, converted to the
// output rate by linear interpolation. Mixing follows the fixed mix sources 137
// and 139 (groups 9 and 11) for group volume, pan and routing; the channel's own
// levels set the routed output and the two sends.
#pragma once

#include <cstdint>
#include <memory>

#include "chipsim/core/chipsim.h"
#include "chipsim/core/mix_buses.h"
#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/pan_ramp.h"

inline constexpr uint32_t stream_player_channels = 2;
inline constexpr uint32_t stream_player_block_max = 64;

struct stream_player_channel {
    int32_t pause = 0;
    uint32_t source_rate = 0;
    int32_t pan = 16;
    int32_t pan_mode = 0;
    int32_t volume = 31;
    int32_t key = 0;
    int32_t route_level = 0;
    int32_t send_a_level = 0;
    int32_t send_b_level = 0;
    uint32_t step = 0;            // 16.16 source samples per output sample
    uint32_t phase = 0;           // 16.16 play position
    int32_t route_gain = 0;       // Q15
    int32_t send_a_gain = 0;
    int32_t send_b_gain = 0;
    std::unique_ptr<level_ramp> level_ramp_obj;
    std::unique_ptr<pan_ramp> pan_ramp_obj;
    uint8_t routing_mode = 0;
    uint8_t routing_port = 0;
    stream_buffer_info pending = {};
    stream_buffer_info active = {};
};

struct stream_player {
    stream_player_channel channels[stream_player_channels];
    uint32_t rate = 48000;
    int32_t level_gains[stream_player_block_max];
    int32_t pan_left[stream_player_block_max];
    int32_t pan_right[stream_player_block_max];
};

// Chip-core glue.
// -1 when the player or a channel's part cannot be allocated, else 0.
int create_stream_player(uint32_t rate);
void free_stream_player();
void render_stream_player(uint32_t n, mix_bus* buses);
// Hw_GetInfo type 5: 0 for every argument.
int query_stream_player(int arg);
// Hw_SetInfo: the buffers that the next write of register 92 (93) takes for
// channel 0 (1); -1 for another channel. A null record stores no buffers.
int store_stream_buffers(uint32_t channel, const stream_buffer_info* info);
// Control registers 86-99, value as written.
void route_stream_player_regs(uint32_t reg, uint8_t value);

// Player operations (channel 0 or 1; a register set s names channel s >> 1).
stream_player* stream_player_instance();
void stream_player_set_rate(uint32_t channel, uint32_t code);
void stream_player_set_buffers(uint32_t channel, const stream_buffer_info& buffers);
void stream_player_key(uint32_t channel, uint32_t key, uint32_t pause);
void stream_player_set_pan(uint32_t set, uint32_t pan, uint32_t mode);
void stream_player_set_volume(uint32_t set, uint32_t level);
void stream_player_set_send2(uint32_t set, uint32_t level);
void stream_player_set_send34(uint32_t set, uint32_t level);
void stream_player_set_route_level(uint32_t set, uint32_t level);
void stream_player_render(uint32_t n, mix_bus* buses);
