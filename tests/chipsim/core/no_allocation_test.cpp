// Allocation and the chip: every global operator new of this test program is
// counted, and the count must not move across render calls; and any allocation
// that Hw_Initialize makes without throwing can be made to fail.
#include "chip_fixture.h"
#include "wave_fixture.h"
#include "effect_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
// When n >= 0, the (n + 1)-th nothrow allocation from now on fails.
std::atomic<int> nothrow_failure_in{-1};
std::atomic<bool> nothrow_failed{false};

void* nothrow_alloc(std::size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (nothrow_failure_in.load() >= 0 && nothrow_failure_in.fetch_sub(1) == 0) {
        nothrow_failed = true;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void* counted_alloc(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(align)), size ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return nothrow_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return nothrow_alloc(size); }
void* operator new(std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace chip_test;

namespace {

struct allocation_case {
    uint32_t rate;
    bool voice;   // an FM voice, a FIFO stream, the stream player and the tone generator sound, through a running effect program
};

class no_allocation : public ::testing::TestWithParam<allocation_case> {
protected:
    void TearDown() override { Hw_Terminate(); }
};

TEST_P(no_allocation, while_rendering)
{
    ASSERT_EQ(Hw_Initialize(GetParam().rate, 0, quiet_callback), 0);
    std::vector<int16_t> player_buffer(1000, 5000);
    if (GetParam().voice) {
        key_fm_sine();
        // A stereo ADPCM stream on channel 0 with its filter on.
        write_voice(93, 0);
        write_voice(94, 0x40);
        write_voice(96, 0x7C);
        write_voice(101, 0x4A);
        write_control(168, 0x7C);
        for (int i = 0; i < 2000; ++i)
            Hw_WriteReg(6, static_cast<uint8_t>(i * 37));
        write_voice(100, 0x40);
        // Both stream-player channels on one host buffer.
        const stream_buffer_info info{player_buffer.data(), player_buffer.data(), 1000};
        for (uint8_t ch = 0; ch < 2; ++ch) {
            Hw_SetInfo(0, ch, &info);
            write_control(static_cast<uint8_t>(92 + ch), 0x80);
        }
        // The tone generator.
        write_control(77, 0x7C);
        write_control(79, 0x40);
        write_control(84, 0x7C);
        write_control(85, 0x40);
        download_pass_program({{209, 16384}, {210, 16384}, {762, 16384}, {765, 16384}});
    }
    std::vector<int16_t> l(4096), r(4096);
    std::vector<int32_t> wide[8];
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        wide[e].resize(4096);
        out[e] = wide[e].data();
    }
    // Interrupts on, so that the whole block path runs.
    write_voice(25, 0x01);
    Hw_WriteReg(13, 0x10);
    Hw_WriteReg(0, 0x80);

    const long before = allocations.load();
    // A call of the allocation function itself: unlike a new-expression, the
    // compiler may not leave it out.
    ::operator delete(::operator new(sizeof(int)));
    ASSERT_EQ(allocations.load(), before + 1) << "the counting operator new is in use";
    Hw_Generate(l.data(), r.data(), 4096);
    Hw_GenerateEx(out, 4096, 0);
    Hw_GenerateEx(out, 4096, 1);
    Hw_Generate(nullptr, nullptr, 0);
    EXPECT_EQ(allocations.load(), before + 1);
    if (GetParam().voice) {
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](int16_t s) { return s > 1000; })) << "the voice sounds";
    }
}

// Wave voices of every kind (16-bit, ADPCM, noise, filtered) render without
// allocating: the ADPCM rings and the voice parts are made with the engine.
TEST(no_allocation_wave, while_rendering_wave_voices)
{
    using namespace wave_test;
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0);
    const std::vector<uint8_t> data = pcm16_bytes(sine_samples(256, 64, 20000));
    write_memory(data_address, data);
    unity_levels();
    for (uint8_t set = 0; set < 4; ++set) {
        tone_spec t;
        t.format = set == 1 ? 0 : 1;
        t.noise = set == 2;
        t.filter = set >= 2;
        t.end = 256;
        const uint32_t address = header_address + 0x40 * set;
        write_memory(address, encode_header(t));
        key_tone(set, 5, 100, address);
    }
    std::vector<int16_t> l(4096), r(4096);
    const long before = allocations.load();
    Hw_Generate(l.data(), r.data(), 4096);
    EXPECT_EQ(allocations.load(), before);
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](int16_t s) { return s > 1000; })) << "the voices sound";
    Hw_Terminate();
}

// Each allocation of Hw_Initialize that may fail is made to fail in turn: the call
// answers -1, leaves the chip uninitialised and holds on to nothing (the leak
// checker of the sanitizer build sees what a failed start left behind), and the
// next Hw_Initialize starts the chip.
TEST(initialize_failure, a_failed_allocation_leaves_the_chip_uninitialised)
{
    int failures = 0;
    for (int k = 0; k < 1000; ++k) {
        nothrow_failed = false;
        nothrow_failure_in = k;
        const int result = Hw_Initialize(44100, 0, quiet_callback);
        nothrow_failure_in = -1;
        if (!nothrow_failed) {
            EXPECT_EQ(result, 0) << "no allocation failed";
            Hw_Terminate();
            break;
        }
        ++failures;
        EXPECT_EQ(result, -1) << "allocation " << k;
        EXPECT_EQ(Hw_ReadReg(5), 0xFF) << "allocation " << k;
        int16_t l[4] = {7, 7, 7, 7}, r[4] = {7, 7, 7, 7};
        Hw_Generate(l, r, 4);
        EXPECT_EQ(l[3], 7) << "an uninitialised chip renders nothing";
        ASSERT_EQ(Hw_Initialize(44100, 0, quiet_callback), 0) << "allocation " << k;
        EXPECT_EQ(Hw_ReadReg(5), 0x71);
        Hw_Terminate();
    }
    // Every part is made without throwing, down to each voice's filter (and its
    // noise handle), level ramp and pan ramp, so each of them is one of the
    // failures above: the mix table; the FM engine and its 32 voices' 4 parts;
    // the FIFO stream unit and its 4 channels' 2 filters (2 each) and 2 ramps;
    // the wave engine and its 32 voices' filter (2), ramps (2), noise handle and
    // ADPCM ring; the synth, its filter (2), ramps (2) and noise handle; the tone generator
    // and its 2 ramps; the effect unit; the stream player and its 2 channels' 2
    // ramps.
    EXPECT_GE(failures, 1 + (1 + 32 * 4) + (1 + 32 * 6) + (1 + 4 * 6) + (1 + 2 + 2 + 1) + 3 + 1 + (1 + 2 * 2));
}

INSTANTIATE_TEST_SUITE_P(every_rate, no_allocation,
                         ::testing::ValuesIn([] {
                             std::vector<allocation_case> cases;
                             for (uint32_t rate : {22050u, 24000u, 32000u, 44100u, 48000u})
                                 for (bool voice : {false, true})
                                     cases.push_back({rate, voice});
                             return cases;
                         }()),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) + (info.param.voice ? "_hz_voice" : "_hz_idle");
                         });

} // namespace
