// The burst byte streams of ports 3 (write) and 10 (read): voice register runs,
// sound memory blocks and single reads into the port 3 latch. The sequencer's
// streams carry the same write commands, each after a delta time.
#pragma once

#include <cstdint>

enum class burst_write_state : uint8_t { addr1, addr2, addr3, count1, count2, reg_run, mem_run };

// One write command: one or two address bytes and a register run, or three
// address bytes, one or two count bytes and a block of sound memory bytes.
struct burst_command {
    burst_write_state state = burst_write_state::addr1;
    uint32_t address = 0;   // voice register number or sound memory address
    uint32_t count = 0;     // memory bytes still to write
};

// Takes the next byte of a write command and carries it out. Answers true when
// that byte ended the command (the state is addr1 again).
bool burst_command_step(burst_command& c, uint8_t b);

void burst_write_step(uint8_t b);
void burst_read_step(uint8_t b);
// Both machines back to addr1 with address and count 0.
void burst_reset();
