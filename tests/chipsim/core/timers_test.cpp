#include "chipsim/core/timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the timers once per millisecond from ms first to last and answers the
// milliseconds in which timer t expired.
std::vector<uint64_t> expiries(uint32_t t, uint64_t first, uint64_t last)
{
    std::vector<uint64_t> at;
    for (uint64_t ms = first; ms <= last; ++ms)
        if (timers_run(ms) & (1u << t))
            at.push_back(ms);
    return at;
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        timers_init();
        // As the chip reset leaves them: prescale and counts 128, stopped.
        for (uint32_t t = 0; t < 2; ++t) {
            timer_set_prescale(t, 0);
            timer_set_count(t, 0);
            timer_set_tempo(t, 0x10000);
        }
    }
};

TEST_F(Timers, ShortPeriodExpiresOncePerBlock)
{
    timer_set_prescale(0, 1);
    timer_set_count(0, 1);  // 37.109 us, far below a block
    timer_control(0, timer_flag_run, 0);
    const std::vector<uint64_t> at = expiries(0, 1, 20);
    EXPECT_EQ(at.size(), 20u);
    EXPECT_EQ(timer_state(0)->period_ns, 37109u);
}

TEST_F(Timers, PeriodJustAboveOneMillisecondSkipsABlockNowAndThen)
{
    timer_set_prescale(1, 27);
    timer_set_count(1, 1);  // 1,001,943 ns
    timer_control(1, timer_flag_run, 0);
    const std::vector<uint64_t> at = expiries(1, 1, 1000);
    // One second holds 998 whole periods; the deadline drifts past the clock.
    EXPECT_EQ(at.size(), 998u);
    bool skipped = false;
    for (size_t i = 1; i < at.size(); ++i)
        skipped |= at[i] - at[i - 1] == 2;
    EXPECT_TRUE(skipped);
    EXPECT_EQ(expiries(0, 1001, 1010).size(), 0u) << "timer 0 never ran";
}

TEST_F(Timers, OneShotExpiresOnceThenStops)
{
    timer_set_prescale(0, 100);
    timer_set_count(0, 100);  // 371.09 ms
    timer_control(0, timer_flag_run | timer_flag_one_shot, 5);
    const std::vector<uint64_t> at = expiries(0, 6, 2000);
    EXPECT_EQ(at, std::vector<uint64_t>{377});  // the first block ending 372 ms after the start
    EXPECT_EQ(timer_state(0)->running, 0u);
}

TEST_F(Timers, PeriodsOnBothClocks)
{
    struct Case {
        uint32_t flags;
        uint32_t prescale;
        uint32_t tempo;
        uint32_t count;
        uint64_t period_ns;
    };
    const Case cases[] = {
        {timer_flag_run, 1, 0x10000, 1, 37109},
        {timer_flag_run, 0, 0x10000, 0, 128ull * 128 * 37109},  // 0 means 128: 608 ms
        {timer_flag_run | timer_flag_tempo, 7, 1, 1, 1085},
        {timer_flag_run | timer_flag_tempo, 7, 0x10000, 0, 128ull * 65536 * 1085},  // 9.10 s
        {timer_flag_run | timer_flag_tempo, 7, 1000, 10, 10850000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period_ns);
        timers_init();
        timer_set_prescale(0, c.prescale);
        timer_set_tempo(0, c.tempo);
        timer_set_count(0, c.count);
        timer_control(0, c.flags, 0);
        EXPECT_EQ(timer_state(0)->period_ns, c.period_ns);
        EXPECT_EQ(timer_state(0)->deadline_ns, c.period_ns);
    }
}

TEST_F(Timers, TempoModeFollowsTheTempoClock)
{
    timer_set_tempo(0, 1000);
    timer_set_count(0, 10);  // 10.85 ms
    timer_control(0, timer_flag_run | timer_flag_tempo, 0);
    EXPECT_EQ(expiries(0, 1, 55), (std::vector<uint64_t>{11, 22, 33, 44, 55}));
}

TEST_F(Timers, NewPeriodTakesEffectFromTheNextExpiry)
{
    timer_set_prescale(0, 100);
    timer_set_count(0, 10);  // 37.109 ms
    timer_control(0, timer_flag_run, 0);
    EXPECT_TRUE(expiries(0, 1, 10).empty());
    timer_set_count(0, 1);  // 3.7109 ms from the next expiry on
    EXPECT_EQ(expiries(0, 11, 45), (std::vector<uint64_t>{38, 41, 45}));

    // Restarting a running timer keeps its deadline.
    const uint64_t deadline = timer_state(0)->deadline_ns;
    timer_control(0, timer_flag_run, 45);
    EXPECT_EQ(timer_state(0)->deadline_ns, deadline);

    // A changed tempo does not touch a timer on the prescaled clock.
    timer_set_tempo(0, 5);
    EXPECT_EQ(timer_state(0)->period_ns, 3710900u);
}

TEST_F(Timers, StoppingAndRestartingStartsAFreshPeriod)
{
    timer_set_prescale(0, 100);
    timer_set_count(0, 10);
    timer_control(0, timer_flag_run, 0);
    timer_control(0, 0, 20);
    EXPECT_TRUE(expiries(0, 21, 100).empty());
    timer_control(0, timer_flag_run, 100);
    EXPECT_EQ(expiries(0, 101, 140), std::vector<uint64_t>{138});
    timers_stop();
    EXPECT_TRUE(expiries(0, 141, 300).empty());
}

TEST_F(Timers, ReadOutCountsWholeBasePeriodsLeft)
{
    // Stopped: the count, and 0 for 128.
    timer_set_count(0, 5);
    EXPECT_EQ(timer_read(0), 5);
    EXPECT_EQ(timer_read(1), 0) << "count 128";

    timer_set_prescale(0, 100);  // base 3.7109 ms
    timer_set_count(0, 10);
    timer_control(0, timer_flag_run, 0);
    EXPECT_EQ(timer_read(0), 10);
    timers_run(1);
    EXPECT_EQ(timer_read(0), 9);
    timers_run(37);
    EXPECT_EQ(timer_read(0), 0);
    timers_run(38);  // expired; the next deadline is 74.218 ms
    EXPECT_EQ(timer_read(0), 9);

    // A timer that lags behind its deadline reads no more than its count.
    timer_set_prescale(1, 1);
    timer_set_count(1, 3);
    timer_control(1, timer_flag_run, 0);
    timers_run(50);
    EXPECT_EQ(timer_read(1), 3);
}

TEST_F(Timers, BadTimerNumbersAreIgnored)
{
    EXPECT_EQ(timer_read(2), 0xFF);
    EXPECT_EQ(timer_state(2), nullptr);
    timer_set_count(2, 3);
    timer_set_prescale(2, 3);
    timer_set_tempo(2, 3);
    timer_control(2, timer_flag_run, 0);
    EXPECT_EQ(timers_run(1000), 0u);
}

}  // namespace
