// The two interval timers: periodic or one-shot interrupts (interrupt status
// bits 5 and 6), timed by a prescaled fixed clock (units of 37109 ns) or by the
// sequencer's tempo (units of 1085 ns). Time is the render driver's millisecond
// clock at the end of each block.
#pragma once

#include <cstdint>

inline constexpr uint32_t timer_count_of_timers = 2;
inline constexpr uint64_t timer_prescale_unit_ns = 37109;
inline constexpr uint64_t timer_tempo_unit_ns = 1085;

// timer_control flags.
inline constexpr uint32_t timer_flag_run = 1;
inline constexpr uint32_t timer_flag_one_shot = 2;
inline constexpr uint32_t timer_flag_tempo = 4;

struct interval_timer {
    uint32_t running;
    uint32_t one_shot;
    uint32_t tempo_mode;
    uint32_t tempo;        // control registers 9 and 10
    uint32_t prescale;     // 1 to 128
    uint32_t count;        // 1 to 128
    uint64_t last_ns;      // time of the last expiry check
    uint64_t deadline_ns;  // time of the next expiry
    uint64_t period_ns;    // base_ns * count
    uint64_t base_ns;      // tempo * 1085 in tempo mode, else prescale * 37109
};

// Timer t's record (t = 0 or 1), or null for any other t.
const interval_timer* timer_state(uint32_t t);

// Setters (t = 0 or 1; other t ignored). A value of 0 for prescale or count
// means 128. A changed value recomputes the period of a running timer (tempo
// and prescale only while the timer uses them); the deadline is kept, so the
// new period takes effect from the next expiry.
void timer_set_prescale(uint32_t t, uint32_t value);
void timer_set_tempo(uint32_t t, uint32_t value);
void timer_set_count(uint32_t t, uint32_t value);

// flags: timer_flag_run, timer_flag_one_shot, timer_flag_tempo. Without the run
// flag the timer stops; with it a stopped timer starts at ms (a running one
// keeps its deadline).
void timer_control(uint32_t t, uint32_t flags, uint64_t ms);

// Read-out of control registers 33 and 38: the whole base periods left before
// the next expiry (the count while stopped), 0 for 128 and above; 0xFF for a
// bad t.
uint8_t timer_read(uint32_t t);

// Once per render block: bit 0 when timer 0 expired, bit 1 when timer 1 did. A
// timer expires at most once per block.
uint32_t timers_run(uint64_t ms);

// Both timers stop (Hw_Terminate).
void timers_stop();
// Both records 0 (Hw_Initialize).
void timers_init();
