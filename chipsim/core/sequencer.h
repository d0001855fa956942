// The two-channel event sequencer: the host queues timed voice-register and
// sound-memory writes in a byte FIFO per channel (ports 4 and 5); each render
// block every running channel advances its position in ticks of tempo x 1085 ns
// and executes the events whose time has come. Each event is a delta time of
// one to three 7-bit groups followed by one command in the burst format.
#pragma once

#include <cstdint>

#include "chipsim/core/burst.h"

inline constexpr uint32_t seq_channel_count = 2;
inline constexpr uint64_t seq_tick_unit_ns = 1085;
// Ring slots; one always stays free, so channel 0 holds 1024 bytes, channel 1 128.
inline constexpr uint32_t seq_fifo_slots_0 = 1025;
inline constexpr uint32_t seq_fifo_slots_1 = 129;

// seq_fifo_status bits.
inline constexpr uint32_t seq_fifo_empty_bit = 1;
inline constexpr uint32_t seq_fifo_full_bit = 2;
inline constexpr uint32_t seq_fifo_low_bit = 4;   // only while the channel runs

// seq_run report bits.
inline constexpr uint32_t seq_report_low_0 = 0x001;
inline constexpr uint32_t seq_report_end_0 = 0x002;
inline constexpr uint32_t seq_report_low_1 = 0x100;
inline constexpr uint32_t seq_report_end_1 = 0x200;

// The stream parser: a delta time of one to three bytes, then, once the event's
// time has come, one write command in the burst format.
enum seq_parse_state : uint32_t {
    seq_delta1 = 0,
    seq_delta2,
    seq_delta3,
    seq_event,     // waits for the event's time before taking the command's first byte
    seq_command,   // inside the command
};

struct seq_channel {
    uint32_t running;
    uint32_t threshold;      // FIFO-low threshold in bytes
    uint32_t end_position;   // in ticks; 0 means none
    uint32_t tempo;          // 1 to 0x10000
    uint64_t last_ns;        // time of the previous step
    uint64_t tick_ns;        // tempo * 1085
    uint64_t event_time;     // sum of the executed delta times since the last clear
    uint64_t position;       // whole ticks
    uint64_t position_acc;   // 1/65536 ticks
    uint8_t fifo[seq_fifo_slots_0];  // channel 1 uses the first 129 slots
    uint32_t read_index;
    uint32_t write_index;
    uint32_t parse_state;    // seq_parse_state
    uint32_t delta;
    burst_command command;   // its address and count
};

// Channel ch's record (0 or 1), or null for any other ch.
const seq_channel* seq_channel_state(uint32_t ch);

// Ports 4 and 5: one byte into the channel's FIFO; dropped when the FIFO is
// full; a channel above 1 is ignored.
void seq_write_port(uint32_t ch, uint8_t byte);

// Bytes queued in the channel's FIFO (0 for a channel above 1).
uint32_t seq_fifo_count(uint32_t ch);

// Bit 0 empty, bit 1 full, bit 2 low (only while running); 0 for ch above 1.
uint32_t seq_fifo_status(uint32_t ch);

// Empties the FIFO and resets the stream parser.
void seq_fifo_reset(uint32_t ch);

// FIFO-low threshold: level (0 to 7) x 128 bytes for channel 0, x 16 for channel 1.
void seq_set_threshold(uint32_t ch, uint32_t level);
void seq_set_tempo(uint32_t ch, uint32_t tempo);
void seq_set_end(uint32_t ch, uint32_t position);
// The low 32 bits of the position in ticks.
uint32_t seq_read_position(uint32_t ch);

// clear 1 zeroes the position and the event time (also while running); start 1
// starts a stopped channel at ms; start 0 stops it and clears bit ch of voice
// register 38's image. The FIFO and the parser keep their contents.
void seq_start_stop(uint32_t ch, uint32_t start, uint32_t clear, uint64_t ms);

// Once per render block with the millisecond clock at the block's end; answers
// the seq_report_* bits.
uint32_t seq_run(uint64_t ms);

// Both channels stop, bits 0 and 1 of voice register 38's image cleared.
void seq_stop_all();
// Both records, FIFO bytes included, set to 0.
void seq_init();
