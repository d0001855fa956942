// The FM register decoders: register images, latching and committing, the key
// edges, the tone address rules, the user waveforms and the engine level.
#include "fm_test_support.h"

#include "chipsim/tables/mix_tables.h"

using namespace fmtest;

namespace {

tone_spec plain_sine()
{
    tone_spec t;
    t.algorithm = 1;
    t.ops[1] = silent_op();
    return t;
}

} // namespace

TEST(FmRegisters, ImagesKeepTheMaskedBytes)
{
    struct image_case {
        uint32_t reg;
        uint32_t value;
        uint8_t stored;
    } const cases[] = {
        {1, 0x7F, 0x03}, {2, 0x7F, 0x7F}, {3, 0x55, 0x55}, {4, 0x7F, 0x3F}, {5, 0x7F, 0x7F},
        {6, 0x7F, 0x7D}, {7, 0x7F, 0x3F}, {8, 0x7F, 0x7F}, {9, 0x7F, 0x7F}, {10, 0x7F, 0x7F},
        {6, 0xFF, 0x7D}, // only 7 bits arrive
    };
    fm_bench b;
    for (const auto& c : cases) {
        for (uint32_t set : {0u, 31u, 40u, 63u}) {
            b.reg(set, c.reg, c.value);
            EXPECT_EQ(fm_voice_regs(set)[c.reg - 1], c.stored) << "set " << set << " reg " << c.reg;
        }
    }
    // Sets 32-63 keep their bytes but reach no voice; 64 and above are ignored.
    write_fm_voice_reg(64, 6, 0x7F, 0);
    EXPECT_EQ(fm_voice_regs(64), nullptr);
}

TEST(FmRegisters, VolumeFilterKeyAndMixRegisters)
{
    fm_bench b;
    b.reg(3, 6, 0x7F);
    EXPECT_EQ(b.voice(3).volume_gain, 32767u);
    EXPECT_EQ(b.voice(3).no_key_edge, 1u);
    b.reg(3, 6, 16 << 2);
    EXPECT_EQ(b.voice(3).volume_gain, static_cast<uint32_t>(level_to_gain(16)));
    EXPECT_EQ(b.voice(3).no_key_edge, 0u);

    b.reg(3, 4, 0x2A);
    EXPECT_EQ(b.voice(3).filter_key_follow, 0u); // register 4 only latches
    b.reg(3, 5, 0x15);
    EXPECT_EQ(b.voice(3).filter_key_follow, (0x2Au << 7) | 0x15);

    b.reg(3, 9, 0x40 | 37);
    EXPECT_EQ(b.voice(3).mix_voice, 37);
    EXPECT_EQ(b.voice(3).group_ratio_a_enabled, 1);

    b.reg(40, 6, 0x7F); // a set without a voice
    for (const fm_voice& v : b.engine()->voices) {
        if (&v != &b.voice(3)) {
            EXPECT_EQ(v.volume_gain, 0u);
        }
    }
}

TEST(FmRegisters, ToneAddressesBeyondSoundMemoryLoadNothing)
{
    struct address_case {
        uint32_t r1, r2, r3;
        bool loads;
    } const cases[] = {
        {2, 0x3F, 0x7F, true},   // 0x13FFE
        {2, 0x40, 0x00, false},  // 0x14000
        {3, 0x00, 0x00, false},  // 0x18000
        {0, 0x00, 0x00, true},   // the read-only area
    };
    for (const auto& c : cases) {
        fm_bench b;
        b.reg(5, 1, c.r1);
        b.reg(5, 2, c.r2);
        b.reg(5, 3, c.r3);
        EXPECT_EQ(b.voice(5).active, c.loads ? 1 : 0) << c.r1 << " " << c.r2;
    }
}

TEST(FmRegisters, ResetWriteOfRegisterThreeLoadsNoTone)
{
    fm_bench b;
    fm_bench::store_tone(plain_sine(), 0x10040);
    b.reg(2, 1, 2);
    b.reg(2, 2, 0);
    write_fm_voice_reg(2, 3, 0x20, 1); // names 0x10040 as a reset write
    EXPECT_EQ(fm_voice_regs(2)[2], 0x20);
    EXPECT_EQ(b.voice(2).active, 0);
    write_fm_voice_reg(2, 3, 0x20, 0);
    EXPECT_EQ(b.voice(2).active, 1);
}

TEST(FmRegisters, OnlyEdgesOfTheKeyBitCount)
{
    fm_bench b;
    b.unity_mix();
    b.play(0, plain_sine());
    EXPECT_EQ(b.voice(0).pending & fm_pending_key_on, fm_pending_key_on);
    b.render(64);
    EXPECT_EQ(b.voice(0).pending, 0u);
    b.key(0, true); // held: no second key-on
    EXPECT_EQ(b.voice(0).pending, 0u);
    b.key(0, false);
    EXPECT_EQ(b.voice(0).pending, fm_pending_key_off);
    b.key(0, false);
    EXPECT_EQ(b.voice(0).pending, fm_pending_key_off);
    b.key(0, true);
    EXPECT_EQ(b.voice(0).pending, fm_pending_key_off | fm_pending_key_on);
    // A reset request counts once until the next chunk takes it.
    b.render(32);
    b.key(0, true, false, true);
    EXPECT_EQ(b.voice(0).eg_reset_pending, 1);
    EXPECT_EQ(b.voice(0).pending, fm_pending_key_off);
}

TEST(FmRegisters, EngineLevelFromControlRegister26)
{
    fm_bench b;
    free_fm_engine();
    mix_param_table table(48000);
    ASSERT_EQ(create_fm_engine(48000, &table), 0);
    EXPECT_EQ(fm_engine_instance()->master_level, 0x8000u); // before any write
    set_fm_level(31 & 3, static_cast<uint32_t>(level_table[31]));
    EXPECT_EQ(fm_engine_instance()->master_level, 0x7FFFu);
    set_fm_level(7, static_cast<uint32_t>(level_table[16]));
    EXPECT_EQ(fm_engine_instance()->master_level, static_cast<uint32_t>(level_table[16]));
    EXPECT_EQ(fm_engine_instance()->output_shift, 3u);
}

TEST(FmRegisters, CreateRefusesANullTable)
{
    fm_bench b;
    free_fm_engine();
    EXPECT_EQ(create_fm_engine(48000, nullptr), -1);
    EXPECT_EQ(fm_engine_instance(), nullptr);
    // Without an engine the decoders still keep their images.
    write_fm_voice_reg(1, 6, 0x7F, 0);
    EXPECT_EQ(fm_voice_regs(1)[5], 0x7D);
    render_fm_engine(48, nullptr);
}

TEST(FmRegisters, AnUnknownRateUsesThe32kTables)
{
    for (uint32_t rate : {8000u, 32000u}) {
        fm_bench b(rate);
        EXPECT_EQ(b.engine()->output_rate, 32000u);
        EXPECT_EQ(b.engine()->attack_table, fm_attack_table[0]);
        EXPECT_EQ(b.engine()->lfo_step_table, fm_lfo_step_table[0]);
    }
}

TEST(FmRegisters, TwoOperatorToneOverAFourOperatorToneStopsOperators3And4)
{
    fm_bench b;
    tone_spec four;
    four.algorithm = 2;
    b.play(0, four);
    b.render(96);
    EXPECT_NE(b.voice(0).ops[2].eg_state, fm_eg_off);
    EXPECT_NE(b.voice(0).ops[3].eg_state, fm_eg_off);
    b.load_tone(0, plain_sine(), 0x11000);
    EXPECT_EQ(b.voice(0).ops[2].eg_state, fm_eg_off);
    EXPECT_EQ(b.voice(0).ops[3].eg_state, fm_eg_off);
    EXPECT_EQ(b.voice(0).op_count, 2);
}

// A square in big-endian samples at a RAM address.
void store_square(uint32_t address)
{
    for (uint32_t i = 0; i < 1024; ++i) {
        const int16_t s = i < 512 ? 20000 : -20000;
        sound_memory_write(address + 2 * i, static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        sound_memory_write(address + 2 * i + 1, static_cast<uint8_t>(s & 0xFF));
    }
}

void name_user_wave(uint32_t first_reg, uint32_t address)
{
    load_fm_user_wave(first_reg, address >> 15);
    load_fm_user_wave(first_reg + 1, (address >> 8) & 0x7F);
    load_fm_user_wave(first_reg + 2, (address >> 1) & 0x7F);
}

TEST(FmRegisters, UserWaveformsStartSilentAndLoadFromRam)
{
    struct wave_case {
        uint32_t first_reg;
        int waveform;
        uint32_t address;
        bool loads;
    } const cases[] = {
        {41, 15, 0x10000, true},
        {44, 23, 0x137FE, true},  // last start whose 2048 bytes stay in RAM
        {47, 31, 0x13800, false}, // runs past the end of RAM
        {41, 15, 0x0F800, false}, // the read-only area
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        fm_bench b;
        b.unity_mix();
        const uint32_t data = c.address < 0x10000 || c.address > 0x137FE ? 0x10000 : c.address;
        store_square(data);
        op_spec carrier;
        carrier.wave = c.waveform;
        tone_spec t = plain_sine();
        t.ops[0] = carrier;
        b.play(0, t, 5, 512, data == 0x10000 ? 0x13F00 : 0x10F00); // clear of the waveform
        EXPECT_EQ(peak(slice(b.render(480)[bus_main_left], 100, 380)), 0.0); // silent until loaded
        name_user_wave(c.first_reg, c.address);
        const capture after = b.render(4800);
        const double p = peak(slice(after[bus_main_left], 100, 4700));
        if (c.loads) {
            EXPECT_GT(p, 5000.0);
            // A square: most samples sit at the peak magnitude.
            int at_peak = 0;
            for (size_t i = 100; i < 4800; ++i) {
                at_peak += std::abs(after[bus_main_left][i]) > 0.95 * p;
            }
            EXPECT_GT(at_peak, 4000);
        } else {
            EXPECT_EQ(p, 0.0);
        }
        for (uint32_t r = c.first_reg; r < c.first_reg + 3; ++r) {
            EXPECT_EQ(voice_reg_read(r), voice_reg_read(r) & 0x7F);
        }
    }
}

TEST(FmRegisters, OnlyOperators1And3KeepAFeedbackCode)
{
    // Decoded tones never carry a code for operators 2 and 4; a tone handed to
    // the engine directly loses it too, so their modulation mask stays 1023.
    fm_bench b;
    fm_tone_params t;
    t.algorithm = 4;
    for (auto& op : t.ops) {
        op.feedback = 7;
    }
    fm_engine_set_voice_tone(0, t);
    EXPECT_EQ(b.voice(0).ops[0].feedback, 7);
    EXPECT_EQ(b.voice(0).ops[1].feedback, 0);
    EXPECT_EQ(b.voice(0).ops[2].feedback, 7);
    EXPECT_EQ(b.voice(0).ops[3].feedback, 0);
}
