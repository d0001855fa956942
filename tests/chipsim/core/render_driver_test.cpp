// The render driver: block splitting, the clock, the host callback, what reaches
// the host buffers and what does not.
#include "chip_fixture.h"

#include <algorithm>
#include <array>

#include "chipsim/core/device_state.h"

using namespace chip_test;

namespace {

// Fill values for the buffers. They are not 0, so a sample written as silence can be told from one
// that was left alone.
constexpr int16_t guard16 = 0x5A5A;
constexpr int32_t guard32 = 0x5A5A5A5A;

// What the callback saw: the clock at each call, and what it should do.
struct callback_log {
    std::vector<uint64_t> sample_counts;
    enum { record, drain_events, terminate, restart, clear_timer } action = record;
};
callback_log log_;

// Notes the clock before it acts, because terminate and restart change the device that the clock
// is read from.
void recording_callback()
{
    log_.sample_counts.push_back(device.sample_count);
    switch (log_.action) {
    case callback_log::record: break;
    case callback_log::drain_events:
        // Two reads of port 4 take out the one event that keep_event_irq_pending queued, which
        // ends the interrupt.
        Hw_ReadReg(4);
        Hw_ReadReg(4);
        break;
    case callback_log::terminate: Hw_Terminate(); break;
    case callback_log::restart:
        Hw_Terminate();
        // Uses another rate than the test's 48000, so the new chip can be recognised by it.
        Hw_Initialize(22050, 0, recording_callback);
        break;
    case callback_log::clear_timer: Hw_WriteReg(11, 0x20); break;
    }
}

class render_driver : public ::testing::Test {
protected:
    // Clears the log and sets the action back to record first, so nothing carries over from an
    // earlier test; a test picks its own action after this call.
    void start(uint32_t rate)
    {
        log_ = {};
        ASSERT_EQ(Hw_Initialize(rate, 0, recording_callback), 0);
    }
    // An interrupt that stays pending: an event waits in the event FIFO.
    void keep_event_irq_pending()
    {
        write_voice(25, 0x01);
        Hw_WriteReg(13, 0x10);
        Hw_WriteReg(0, 0x80);
    }
    void TearDown() override { Hw_Terminate(); }
};

// block_ends holds the clock at the end of each block, so the entries are running totals and the
// last one equals count.
struct split_case {
    uint32_t rate;
    uint32_t count;
    std::vector<uint64_t> block_ends;
};

class render_split : public render_driver, public ::testing::WithParamInterface<split_case> {};

// A block is one millisecond rounded up to whole samples: 44.1 gives 45, so 100 samples split into
// 45, 45 and a last block of 10, with callbacks at 45, 90 and 100.
TEST_P(render_split, one_callback_per_block_with_the_clock_at_its_end)
{
    const split_case& c = GetParam();
    start(c.rate);
    keep_event_irq_pending();
    std::vector<int16_t> l(c.count), r(c.count);
    Hw_Generate(l.data(), r.data(), c.count);
    EXPECT_EQ(log_.sample_counts, c.block_ends);
    EXPECT_EQ(device.sample_count, c.count);
    // The milliseconds follow from the total samples and not from the number of blocks: 100
    // samples at 44100 make 2, though three blocks ran. The count is widened first so that the
    // product cannot overflow.
    EXPECT_EQ(device.ms_count, uint64_t{c.count} * 1000 / c.rate);
}

// Lists the running block ends, the last one cut to count: size 48 and count 1000 give 48, 96 and
// so on to 960, then 1000, 21 entries in all. A count of 0 gives an empty list.
std::vector<uint64_t> blocks_of(uint32_t size, uint32_t count)
{
    std::vector<uint64_t> ends;
    for (uint32_t done = 0; done < count;)
        ends.push_back(done = std::min(count, done + size));
    return ends;
}

INSTANTIATE_TEST_SUITE_P(
    rates, render_split,
    ::testing::Values(split_case{44100, 100, {45, 90, 100}}, split_case{48000, 1000, blocks_of(48, 1000)},
                      split_case{22050, 50, {23, 46, 50}}, split_case{24000, 24, {24}},
                      split_case{32000, 65, {32, 64, 65}}),
    [](const auto& info) { return std::to_string(info.param.rate) + "_hz_" + std::to_string(info.param.count); });

// Even without samples the pass checks for interrupts, so a host gets its callback with the clock
// still at 0. Null buffers and null entries are accepted here because nothing is written.
TEST_F(render_driver, count_zero_runs_one_pass_without_advancing_the_clock)
{
    start(48000);
    keep_event_irq_pending();
    Hw_Generate(nullptr, nullptr, 0);
    EXPECT_EQ(log_.sample_counts, std::vector<uint64_t>{0});
    int32_t* none[8] = {};
    Hw_GenerateEx(none, 0, 1);
    Hw_GenerateEx(nullptr, 0, 0);
    EXPECT_EQ(log_.sample_counts.size(), 3u);
    EXPECT_EQ(device.sample_count, 0u);
}

// The event is waiting in both halves; first the master enable is missing, then the enable bit of
// the event interrupt.
TEST_F(render_driver, no_callback_without_master_enable_or_enable_bit)
{
    start(48000);
    write_voice(25, 0x01);
    Hw_WriteReg(13, 0x10);
    std::vector<int16_t> l(480), r(480);
    Hw_Generate(l.data(), r.data(), 480);
    EXPECT_TRUE(log_.sample_counts.empty()) << "master enable clear";
    Hw_WriteReg(13, 0x00);
    Hw_WriteReg(0, 0x80);
    Hw_Generate(l.data(), r.data(), 480);
    EXPECT_TRUE(log_.sample_counts.empty()) << "event interrupt not enabled";
}

// The callback reads the event at the end of the first block, so the blocks after it find nothing
// pending and the log holds the single clock value 48.
TEST_F(render_driver, callback_may_clear_its_interrupt_through_the_ports)
{
    start(48000);
    keep_event_irq_pending();
    log_.action = callback_log::drain_events;
    std::vector<int16_t> l(1000), r(1000);
    Hw_Generate(l.data(), r.data(), 1000);
    EXPECT_EQ(log_.sample_counts, std::vector<uint64_t>{48});
}

TEST_F(render_driver, timer_interrupts_reach_the_host)
{
    start(48000);
    // The product is 10.019 ms. The 99th expiry falls at about 991.9 ms and the 100th at 1001.9
    // ms, just outside the second rendered here.
    write_control(32, 27);   // 27 x 37109 ns x 10 = 10.02 ms
    write_control(34, 10);
    write_control(35, 0x01);
    Hw_WriteReg(13, 0x20);
    Hw_WriteReg(0, 0x80);
    // The callback has to clear the timer bit, or it would stay pending and be reported again
    // after each block.
    log_.action = callback_log::clear_timer;
    std::vector<int16_t> l(48000), r(48000);
    Hw_Generate(l.data(), r.data(), 48000);
    EXPECT_EQ(log_.sample_counts.size(), 99u) << "one expiry every 10.02 ms within one second";
    EXPECT_EQ(log_.sample_counts.front(), 11u * 48) << "first expiry at the end of the 11th millisecond";
}

// Picks the call under test: Hw_Generate, or Hw_GenerateEx with two or with eight outputs.
// silence_name indexes its names by these values, so both must keep the same order.
enum class output_kind { pcm16, wide2, wide8 };

struct silence_case {
    uint32_t rate;
    output_kind kind;
};

std::string silence_name(const ::testing::TestParamInfo<silence_case>& info)
{
    static const char* const kinds[] = {"pcm16", "wide2", "wide8"};
    return std::to_string(info.param.rate) + "_hz_" + kinds[static_cast<int>(info.param.kind)];
}

class render_silence : public render_driver, public ::testing::WithParamInterface<silence_case> {};

// A quiet chip gives exact zeros, and nothing is written past count.
TEST_P(render_silence, zeros_up_to_count_and_guards_intact)
{
    const silence_case& c = GetParam();
    start(c.rate);
    // Not a multiple of any block size used (23, 24, 32, 45, 48), so each rate ends with a short
    // block, where a write past count would show in the guards.
    constexpr uint32_t count = 2000;
    constexpr uint32_t guards = 16;
    if (c.kind == output_kind::pcm16) {
        std::vector<int16_t> l(count + guards, guard16), r(count + guards, guard16);
        Hw_Generate(l.data(), r.data(), count);
        for (auto* v : {&l, &r}) {
            EXPECT_TRUE(std::all_of(v->begin(), v->begin() + count, [](int16_t s) { return s == 0; }));
            EXPECT_TRUE(std::all_of(v->begin() + count, v->end(), [](int16_t s) { return s == guard16; }));
        }
        return;
    }
    std::array<std::vector<int32_t>, 8> bufs;
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        bufs[e].assign(count + guards, guard32);
        out[e] = bufs[e].data();
    }
    const bool multi = c.kind == output_kind::wide8;
    Hw_GenerateEx(out, count, multi ? 1 : 0);
    for (int e = 0; e < 8; ++e) {
        // With two outputs, entries 2 to 7 must keep their guard values even though valid buffers
        // are passed for them.
        const bool used = multi || e < 2;
        const auto& v = bufs[e];
        EXPECT_TRUE(std::all_of(v.begin(), v.begin() + count, [&](int32_t s) { return s == (used ? 0 : guard32); }))
            << "entry " << e;
        EXPECT_TRUE(std::all_of(v.begin() + count, v.end(), [](int32_t s) { return s == guard32; })) << "entry " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(
    every_rate, render_silence,
    ::testing::ValuesIn([] {
        std::vector<silence_case> cases;
        for (uint32_t rate : {22050u, 24000u, 32000u, 44100u, 48000u})
            for (output_kind k : {output_kind::pcm16, output_kind::wide2, output_kind::wide8})
                cases.push_back({rate, k});
        return cases;
    }()),
    silence_name);

// An interrupt is kept pending throughout, so a refused call that still ran a block would show up
// as a callback as well as in the clock.
TEST_F(render_driver, bad_arguments_render_nothing_and_change_nothing)
{
    start(48000);
    keep_event_irq_pending();
    std::vector<int16_t> l(96, guard16);
    // The one valid buffer is offered for each side in turn; a missing partner must keep the call
    // from writing to it.
    Hw_Generate(l.data(), nullptr, 96);
    Hw_Generate(nullptr, l.data(), 96);
    EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](int16_t s) { return s == guard16; }));

    std::array<std::vector<int32_t>, 8> bufs;
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        bufs[e].assign(96, guard32);
        out[e] = bufs[e].data();
    }
    Hw_GenerateEx(nullptr, 96, 0);
    // Entry 5 is needed for eight outputs but not for two, so the same array is refused here and
    // accepted at the end of the test.
    int32_t* missing5[8];
    std::copy(out, out + 8, missing5);
    missing5[5] = nullptr;
    Hw_GenerateEx(missing5, 96, 1);
    int32_t* missing1[8];
    std::copy(out, out + 8, missing1);
    missing1[1] = nullptr;
    Hw_GenerateEx(missing1, 96, 0);
    EXPECT_TRUE(std::all_of(bufs[0].begin(), bufs[0].end(), [](int32_t s) { return s == guard32; }));
    EXPECT_EQ(device.sample_count, 0u);
    EXPECT_TRUE(log_.sample_counts.empty());

    // Two outputs need only entries 0 and 1.
    Hw_GenerateEx(missing5, 96, 0);
    EXPECT_EQ(device.sample_count, 96u);
    // The last sample asked for has turned from the guard value to 0, so the accepted call filled
    // the whole buffer.
    EXPECT_EQ(bufs[0][95], 0);
}

// The chip goes away in the callback after the first 48 samples. The other 952 must still be
// written, as zeros, so that the host does not play whatever its buffer held, and no second
// callback may come.
TEST_F(render_driver, callback_that_terminates_ends_the_render_with_silence)
{
    start(48000);
    keep_event_irq_pending();
    log_.action = callback_log::terminate;
    constexpr uint32_t count = 1000;
    std::vector<int16_t> l(count + 4, guard16), r(count + 4, guard16);
    Hw_Generate(l.data(), r.data(), count);
    EXPECT_EQ(log_.sample_counts.size(), 1u);
    EXPECT_TRUE(std::all_of(l.begin(), l.begin() + count, [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::all_of(r.begin(), r.begin() + count, [](int16_t s) { return s == 0; }));
    // The fill with silence has to stop at count as well.
    EXPECT_EQ(l[count], guard16);
    EXPECT_EQ(Hw_ReadReg(5), 0xFF) << "the chip is terminated";
}

// After the callback a chip is running again, so checking for a running chip is not enough: the
// render must notice that it is not the one it started with, fill the rest with zeros and return.
TEST_F(render_driver, callback_that_restarts_the_chip_ends_the_render)
{
    start(48000);
    keep_event_irq_pending();
    log_.action = callback_log::restart;
    constexpr uint32_t count = 1000;
    std::array<std::vector<int32_t>, 8> bufs;
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        bufs[e].assign(count + 4, guard32);
        out[e] = bufs[e].data();
    }
    Hw_GenerateEx(out, count, 1);
    EXPECT_EQ(log_.sample_counts.size(), 1u);
    for (const auto& v : bufs) {
        EXPECT_TRUE(std::all_of(v.begin(), v.begin() + count, [](int32_t s) { return s == 0; }));
        EXPECT_EQ(v[count], guard32);
    }
    EXPECT_EQ(device.rate, 22050u);
    // A clock of 0 at the new rate proves that no remaining sample of the old call was rendered by
    // the new chip.
    EXPECT_EQ(device.sample_count, 0u) << "the new chip has rendered nothing";
    EXPECT_EQ(Hw_ReadReg(5), 0x71);
}

} // namespace
