// A synth on its own: the mix table, the register images and the sound memory
// of the voice layer, the synth made for a rate, its registers written through
// its decoders, and blocks rendered into a private set of the 13 buses.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "chipsim/sample/synth_engine.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"

namespace synth_test {

// One partial as its registers describe it; level 127 is silent.
struct partial {
    uint8_t wave = 0;
    uint8_t level = 127;
    uint8_t block = 0;
    uint16_t fnum = 0;
    bool invert = false;
};

// The voice pitch and mode of register 82/83.
struct voice_pitch {
    uint8_t block = 0;
    uint16_t fnum = 0;
    bool steady = false;
};

// The values of voice registers 50 to 83 for up to eight partials and a pitch.
inline std::array<uint8_t, 34> partial_registers(const std::vector<partial>& partials, voice_pitch pitch)
{
    std::array<uint8_t, 34> r{};
    for (uint32_t k = 0; k < 8; ++k) {
        const partial p = k < partials.size() ? partials[k] : partial{};
        r[k] = static_cast<uint8_t>((p.wave & 31) | (p.invert ? 0x20 : 0));
        r[8 + 3 * k] = p.level & 0x7F;
        r[9 + 3 * k] = static_cast<uint8_t>(((p.block & 7) << 3) | ((p.fnum >> 7) & 7));
        r[10 + 3 * k] = p.fnum & 0x7F;
    }
    r[32] = static_cast<uint8_t>((pitch.steady ? 0x40 : 0) | ((pitch.block & 7) << 3) | ((pitch.fnum >> 7) & 7));
    r[33] = pitch.fnum & 0x7F;
    return r;
}

// Every bus over the samples rendered.
struct rendered {
    std::array<std::vector<int32_t>, mix_bus_count> bus;
    const std::vector<int32_t>& operator[](int b) const { return bus[static_cast<size_t>(b)]; }
};

class synth_engine : public ::testing::Test {
protected:
    // The synth as the chip reset leaves it, then audible: engine level unity,
    // volume 31, centre pan raised to unity (pan mode), mix voice 0 and group 0
    // at volume 31.
    void start(uint32_t rate)
    {
        free_synth();
        rate_ = rate;
        control_regs_init();
        sound_memory_init();
        table_ = std::make_unique<mix_param_table>(rate);
        ASSERT_EQ(create_synth(rate, table_.get()), 0);
        reg(85, 0x10);
        for (uint32_t r = 50; r <= 92; ++r)
            reg(r, 0);
        reg(91, 0x40);
        for (uint32_t r = 165; r <= 167; ++r)
            set_synth_sends(r, 0x7C);
        set_synth_level(0, 0x8000);
        reg(92, 0x7C);
        reg(91, 0x41);
        write_mix_voice_reg(0, 12, 0x7C);
        write_mix_group_reg(0, 115, 0x7C);
        // The reset's hard stop waits for the next sample: let it act, as the
        // chip's first render block would, before a test keys the voice.
        render(1);
    }

    void SetUp() override { start(48000); }
    void TearDown() override { free_synth(); }

    static void reg(uint32_t r, uint8_t v) { route_synth_regs(r, v); }

    static void write_partials(const std::vector<partial>& partials, voice_pitch pitch)
    {
        const auto r = partial_registers(partials, pitch);
        for (uint32_t i = 0; i < r.size(); ++i)
            reg(50 + i, r[i]);
    }

    static void key(bool on) { reg(85, on ? 0x40 : 0x00); }

    static synth& engine() { return *synth_instance(); }
    static synth_voice& voice() { return synth_instance()->voice; }

    // n samples in the chip's blocks of one millisecond, the buses cleared per block.
    rendered render(uint32_t n) const
    {
        rendered out;
        for (auto& b : out.bus)
            b.reserve(n);
        const uint32_t block = (rate_ + 999) / 1000;
        std::vector<std::vector<int32_t>> buses(mix_bus_count, std::vector<int32_t>(mix_bus_samples));
        mix_bus ptr[mix_bus_count];
        for (int b = 0; b < mix_bus_count; ++b)
            ptr[b] = buses[static_cast<size_t>(b)].data();
        for (uint32_t done = 0; done < n;) {
            const uint32_t c = std::min(block, n - done);
            for (auto& b : buses)
                std::fill(b.begin(), b.end(), 0);
            render_synth(c, ptr);
            for (int b = 0; b < mix_bus_count; ++b)
                out.bus[static_cast<size_t>(b)].insert(out.bus[static_cast<size_t>(b)].end(), ptr[b], ptr[b] + c);
            done += c;
        }
        return out;
    }

    uint32_t rate_ = 48000;
    std::unique_ptr<mix_param_table> table_;
};

inline bool all_zero(const std::vector<int32_t>& x)
{
    for (int32_t s : x)
        if (s != 0)
            return false;
    return true;
}

} // namespace synth_test
