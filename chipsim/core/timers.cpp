/*
 * Tracks two timers as absolute nanosecond deadlines held in one static array. The setters store
 * prescale, tempo or count and refresh the period of a running timer that uses the value;
 * timer_control picks the mode and, for a stopped timer, sets the first deadline. Each timers_run
 * call compares the deadlines with the clock it is given and moves an expired one on by a period,
 * while timer_read works from the time last recorded at a start or check.
 */
#include "chipsim/core/timers.h"

namespace {

interval_timer timers[timer_count_of_timers];

constexpr uint32_t max_setting = 128;  // prescale and count; a written 0 means 128
constexpr uint64_t ns_per_ms = 1000000;

interval_timer* timer_of(uint32_t t) { return t < timer_count_of_timers ? &timers[t] : nullptr; }

uint32_t setting_of(uint32_t value) { return value == 0 ? max_setting : value; }

// The deadline is not moved: a new period takes effect from the next expiry.
void timer_recalc(interval_timer& tm)
{
    tm.base_ns = tm.tempo_mode ? uint64_t{tm.tempo} * timer_tempo_unit_ns
                               : uint64_t{tm.prescale} * timer_prescale_unit_ns;
    // With prescale and count both 128, the period is 128 x 37109 x 128 = 607,993,856 ns, about
    // 608 ms.
    tm.period_ns = tm.base_ns * tm.count;
}

}  // namespace

const interval_timer* timer_state(uint32_t t) { return timer_of(t); }

void timer_set_prescale(uint32_t t, uint32_t value)
{
    interval_timer* tm = timer_of(t);
    const uint32_t p = setting_of(value);
    // Comparing after the mapping makes a written 0 over a stored 128 no change.
    if (tm == nullptr || p == tm->prescale)
        return;
    tm->prescale = p;
    if (tm->running && !tm->tempo_mode)
        timer_recalc(*tm);
}

void timer_set_tempo(uint32_t t, uint32_t value)
{
    interval_timer* tm = timer_of(t);
    if (tm == nullptr || value == tm->tempo)
        return;
    tm->tempo = value;
    if (tm->running && tm->tempo_mode)
        timer_recalc(*tm);
}

void timer_set_count(uint32_t t, uint32_t value)
{
    interval_timer* tm = timer_of(t);
    const uint32_t c = setting_of(value);
    if (tm == nullptr || c == tm->count)
        return;
    tm->count = c;
    if (tm->running)
        timer_recalc(*tm);
}

void timer_control(uint32_t t, uint32_t flags, uint64_t ms)
{
    interval_timer* tm = timer_of(t);
    if (tm == nullptr)
        return;
    if ((flags & timer_flag_run) == 0) {
        tm->running = 0;
        return;
    }
    tm->tempo_mode = (flags & timer_flag_tempo) ? 1 : 0;
    tm->one_shot = (flags & timer_flag_one_shot) ? 1 : 0;
    timer_recalc(*tm);
    if (tm->running)
        return;  // a running timer keeps its deadline
    tm->running = 1;
    tm->last_ns = ms * ns_per_ms;
    tm->deadline_ns = tm->last_ns + tm->period_ns;
}

uint8_t timer_read(uint32_t t)
{
    const interval_timer* tm = timer_of(t);
    if (tm == nullptr)
        return 0xFF;
    const int64_t count = tm->count & 0xFF;
    int64_t c = count;
    if (tm->running && tm->base_ns != 0) {
        // Negative while the timer lags behind its deadline.
        const int64_t remaining = static_cast<int64_t>(tm->deadline_ns - tm->last_ns);
        // With prescale 10 and count 100, a check 10 ms after the start leaves 27,109,000 ns, and
        // dividing by 371,090 gives 73. A quotient of -1 wraps to 255 and is then cut to count.
        c = (remaining / static_cast<int64_t>(tm->base_ns)) & 0xFF;
        if (c > count)
            c = count;
    }
    return c >= 128 ? 0 : static_cast<uint8_t>(c);
}

uint32_t timers_run(uint64_t ms)
{
    const uint64_t now = ms * ns_per_ms;
    uint32_t expired = 0;
    for (uint32_t t = 0; t < timer_count_of_timers; ++t) {
        interval_timer& tm = timers[t];
        if (!tm.running)
            continue;
        tm.last_ns = now;
        if (tm.deadline_ns <= now) {
            expired |= 1u << t;
            // Adding to the old deadline rather than to now keeps the average rate: a 1.5 ms
            // period checked every 1 ms expires at 2, 3, 5 and 6 ms.
            tm.deadline_ns += tm.period_ns;
            if (tm.one_shot)
                tm.running = 0;
        }
    }
    return expired;
}

void timers_stop()
{
    for (interval_timer& tm : timers)
        tm.running = 0;
}

void timers_init()
{
    for (interval_timer& tm : timers)
        tm = interval_timer{};
}
