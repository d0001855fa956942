// The chip core's global state: one emulated chip per loaded library. Everything
// here is touched only while device_lock() is held, except run_state, which the
// exported functions test first without the lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "chipsim/core/burst.h"
#include "chipsim/core/chipsim.h"
#include "chipsim/core/mix_buses.h"
#include "chipsim/core/platform.h"

class mix_param_table;

inline constexpr uint8_t run_state_stopped = 0xFF;

enum class burst_read_state : uint8_t { addr1, addr2, addr3, reg_read, mem_read };

struct device_state {
    // 0xFF while uninitialised, 0 while running. Atomic because every exported
    // function tests it before taking the lock, and the render driver re-tests it
    // under the lock at every block (a callback may have terminated the chip).
    std::atomic<uint8_t> run_state{run_state_stopped};
    // Bumped by every successful Hw_Initialize, so that a render call notices a
    // terminate-and-initialise made by its own callback between two blocks.
    uint32_t session = 0;

    uint32_t rate = 0;
    uint32_t block_size = 0;   // (rate + 999) / 1000
    irq_callback callback = nullptr;
    uint64_t sample_count = 0;
    uint64_t ms_count = 0;
    mix_param_table* mix_table = nullptr;

    // The 13 mix buses, allocated at library load and freed at unload.
    mix_bus buses[mix_bus_count] = {};

    // Host ports and interrupts.
    uint8_t status = 0;        // bit 7 master enable, bit 6 event overflow, bit 1 read ready
    uint8_t index = 0;         // control register index (port 1)
    uint8_t read_latch = 0;    // last burst read result (port 3)
    uint16_t irq_status = 0;
    uint16_t irq_enable = 0;
    // Masks stream request bits; 0xFFF0 at load, recomputed by every refresh and
    // kept for the life of the loaded library.
    uint16_t request_mask = 0xFFF0;

    // Burst write machine (port 3).
    burst_command writer;
    // Burst read machine (port 10).
    burst_read_state rd_state = burst_read_state::addr1;
    uint32_t rd_address = 0;

    // Indicator blink clocks, advanced by the render driver per block.
    uint32_t blink_a_acc = 0;
    uint32_t blink_a_length = 1333;
    uint32_t blink_a_state = 1;
    uint8_t blink_step = 0;
    uint32_t blink_b_acc = 0;
    uint32_t blink_b_length = 10666;
    uint32_t blink_b_state = 1;
};

extern device_state device;

inline bool device_running() { return device.run_state.load(std::memory_order_acquire) != run_state_stopped; }
