// A small FIFO stream bench: register images and mix table as at device start,
// the unit created for a rate, each channel's registers written as the chip reset
// leaves them, a channel set up at full level through its registers, and renders
// captured from buses of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "chipsim/sample/fifo_stream.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"

namespace fifotest {

// Full level in Q15 as the level and pan tables give it: 32767.
inline int32_t full(int64_t x) { return static_cast<int32_t>((x * 32767) >> 15); }
// A frame through a full-level channel routed to the main pair with pan mode on:
// the level ramp, the channel level and the pan gain, each 32767.
inline int32_t main_pair(int32_t x) { return full(full(full(x))); }

// 16-bit samples as the FIFO takes them: low byte first.
inline std::vector<uint8_t> pcm16(const std::vector<int32_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int32_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

struct channel_setup {
    uint32_t format = fifo_format_pcm16;
    bool stereo = false;
    uint32_t block = 5;     // block 5, F-number 0: 48000 stream samples per second
    uint32_t fnum = 0;
    uint8_t mix_voice_route = 0;   // voice register 20 of the borrowed mix voice
    uint8_t out = 0x7C;            // control register 168 + k: master level 31, shift 0
};

class bench : public ::testing::Test {
protected:
    explicit bench(uint32_t rate = 48000) : rate_(rate), table_(rate) {}

    void SetUp() override
    {
        control_regs_init();
        reset_mix_params();
        ASSERT_EQ(create_fifo_stream_unit(rate_, &table_), 0);
        for (uint32_t k = 0; k < fifo_channel_count; ++k) {
            for (uint32_t reg = 94; reg <= 113; ++reg)
                route_fifo_stream_regs(k, reg, reg == 95 ? 0x40 : 0);
            stop_fifo_stream_channel(k);
        }
        for (uint32_t v = 0; v < 64; ++v)
            mix_voice_regs_reset(v);
        for (uint32_t g = 0; g < 16; ++g)
            mix_group_regs_reset(g);
        for (auto& b : buses_)
            b.assign(mix_bus_samples, 0);
    }
    void TearDown() override { free_fifo_stream_unit(); }

    // Channel k borrows mix voice k at volume 31 in group 0 at volume 31, plays
    // at full level and pan mode on (both sides at full gain), keyed on.
    void setup(uint32_t k, const channel_setup& s)
    {
        write_mix_voice_reg(k, 12, 0x7C);
        write_mix_voice_reg(k, 20, s.mix_voice_route);
        write_mix_group_reg(0, 115, 0x7C);
        route(k, 94, static_cast<uint8_t>((s.stereo ? 0x40 : 0) | s.format));
        route(k, 95, 0x41);
        route(k, 96, 0x7C);
        route(k, 97, static_cast<uint8_t>((s.block << 3) | (s.fnum >> 7)));
        route(k, 98, static_cast<uint8_t>(s.fnum & 0x7F));
        route(k, 99, static_cast<uint8_t>(k));
        set_fifo_stream_output(168 + k, register_level_shift(s.out), register_level_gain(s.out));
    }
    void route(uint32_t k, uint32_t reg, uint8_t v) { route_fifo_stream_regs(k, reg, v); }
    void key(uint32_t k, uint8_t v = 0x40) { route(k, 100, v); }
    void feed(uint32_t k, const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes)
            write_fifo_stream_port(k, b);
    }
    // Renders n samples (at most one bus) into cleared buses; answers the request bits.
    uint32_t render(uint32_t n)
    {
        mix_bus set[mix_bus_count];
        for (int b = 0; b < mix_bus_count; ++b) {
            std::fill(buses_[b].begin(), buses_[b].end(), 0);
            set[b] = buses_[b].data();
        }
        return render_fifo_stream_unit(n, set);
    }
    // Renders n samples in calls of at most one block of the chip; collects bus b.
    std::vector<int32_t> capture(int b, uint32_t n, uint32_t piece = 48)
    {
        std::vector<int32_t> out;
        while (out.size() < n) {
            const uint32_t c = std::min<uint32_t>(piece, n - static_cast<uint32_t>(out.size()));
            render(c);
            out.insert(out.end(), buses_[b].begin(), buses_[b].begin() + c);
        }
        return out;
    }
    const std::vector<int32_t>& bus(int b) const { return buses_[b]; }
    fifo_stream_channel& channel(uint32_t k) { return *fifo_stream_channel_at(k); }

    uint32_t rate_;
    mix_param_table table_;
    std::array<std::vector<int32_t>, mix_bus_count> buses_;
};

} // namespace fifotest
