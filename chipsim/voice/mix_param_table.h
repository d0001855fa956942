// The shared mixing parameters of every voice engine: 64 mix voices and 16 mix
// groups (volume, pan, sends, routing, pitch ratios, filter offsets, vibrato,
// tremolo, hold), written through voice registers 11 to 23 and 114 to 121.
//
// The records are global, one set per library. The table object owns none of
// them: it exists so that the engines are created with it and so that its
// lifetime marks the chip's. The accessors are therefore free functions.
#pragma once

#include <cstdint>

#include "chipsim/tables/mix_tables.h"

// Source numbers: mix voices 0 to 63, and the fixed sources 128 to 140 of voices
// without a mix voice of their own, which read group s - 128 and neutral values.
inline constexpr uint32_t mix_fixed_source_first = 128;
inline constexpr uint32_t mix_fixed_source_last = 140;
// What every accessor answers for a source number that is neither.
inline constexpr int32_t mix_bad_source = -2;
// Only groups 0 to 12 can be written through the registers.
inline constexpr uint32_t mix_writable_groups = 13;

struct mix_voice_record {
    uint8_t group;     // 0 to 15
    uint8_t direct;    // 1: a direct output instead of the group's routing
    uint8_t port;      // direct output port 0 to 3
    uint8_t vibrato;   // depth code; bit 7 marks the wide range
    uint8_t hold;      // 0 or 1
    uint8_t tremolo;   // 0 to 4
    uint8_t send_a;    // 5-bit level indices
    uint8_t send_b;
    uint8_t dry;
    int32_t volume;    // 5-bit level in bits 4-0, smoothing flag in bit 31
    int32_t pan;       // 5-bit pan in bits 4-0 (16 centre), smoothing flag in bit 31
    int32_t resonance; // offset 0 to 63, 32 none
    int32_t cutoff;    // offset 0 to 127, 64 none
    int32_t pitch_ratio;  // unsigned Q16
};

struct mix_group_record {
    uint8_t mode;      // output mode 0 to 3 (routing bits 7-6)
    uint8_t port;      // direct output port 0 to 3
    int32_t volume;
    int32_t pan;
    int32_t ratio_a;   // unsigned Q16
    int32_t ratio_b;
};

// The level rule of the output level registers (master, engine and stream
// levels): bits 6-2 pick the Q15 gain from level_table; bits 1-0 are a left shift
// that the register's owner applies.
inline int32_t register_level_gain(uint8_t v) { return level_table[(v >> 2) & 31]; }
inline uint32_t register_level_shift(uint8_t v) { return v & 3u; }

// Routing byte: bits 7-6 the output mode, bits 1-0 the port.
inline constexpr int32_t mix_route_main = 0x00;     // buses 0 and 1, panned
inline constexpr int32_t mix_route_alt = 0x40;      // buses 11 and 12, panned
inline constexpr int32_t mix_route_direct = 0x80;   // bus 5 + port, unpanned
inline constexpr int32_t mix_route_none = 0xC0;     // no dry output

class mix_param_table {
public:
    // The rate is not used; construction resets every voice and group record.
    explicit mix_param_table(uint32_t rate);
    virtual ~mix_param_table();
    mix_param_table(const mix_param_table&) = delete;
    mix_param_table& operator=(const mix_param_table&) = delete;
};

// Accessors: s is a mix voice 0 to 63 or a fixed source 128 to 140; any other s
// answers mix_bad_source (-2).
int32_t mix_volume(uint32_t s);
int32_t mix_pan(uint32_t s);
int32_t mix_group_volume(uint32_t s);
int32_t mix_group_pan(uint32_t s);
int32_t mix_routing(uint32_t s);
int32_t mix_dry_gain(uint32_t s);     // Q15
int32_t mix_send_a_gain(uint32_t s);  // Q15
int32_t mix_send_b_gain(uint32_t s);  // Q15
int32_t mix_pitch_ratio(uint32_t s);  // Q16
int32_t mix_group_ratio_a(uint32_t s);
int32_t mix_group_ratio_b(uint32_t s);
int32_t mix_cutoff_offset(uint32_t s);
int32_t mix_resonance_offset(uint32_t s);
int32_t mix_hold(uint32_t s);
int32_t mix_vibrato_depth(uint32_t s);
int32_t mix_tremolo_depth(uint32_t s);

// Decoders called by the voice register dispatcher with the 7-bit value v; they
// store the masked image byte and update the record. Out-of-range voices,
// groups and registers are ignored; groups 13 to 15 are not writable.
void write_mix_voice_reg(uint32_t voice, uint32_t reg, uint8_t v);
void write_mix_group_reg(uint32_t group, uint32_t reg, uint8_t v);

// Record resets (the images are reset separately, see register_images.h).
void reset_mix_voice(uint32_t voice);
void reset_mix_group(uint32_t group);
void reset_mix_params();  // all 16 groups, then all 64 voices
