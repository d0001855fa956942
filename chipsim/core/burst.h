// The burst byte streams of ports 3 (write) and 10 (read): voice register runs,
// sound memory blocks and single reads into the port 3 latch.
#pragma once

#include <cstdint>

void burst_write_step(uint8_t b);
void burst_read_step(uint8_t b);
// Both machines back to addr1 with address and count 0.
void burst_reset();
