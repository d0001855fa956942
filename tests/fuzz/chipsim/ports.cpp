// Random host traffic: port writes and reads, render calls of both kinds with
// random counts, information and buffer calls, restarts at every rate, and a
// callback that acts on the chip. Every read must be a byte, every output sample
// within +-32767, and nothing may be written past a render request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chipsim/core/chipsim.h"
#include "chipsim/tables/effect_sheet.h"

namespace {

constexpr uint32_t rates[5] = {22050, 24000, 32000, 44100, 48000};
constexpr int32_t guard = 0x7EADBEEF;
constexpr int16_t guard16 = 0x7EAD;

// Host buffers for the stream player; they stay valid for the whole run.
int16_t player_left[2][512];
int16_t player_right[2][512];

struct input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool more() const { return pos < size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    uint32_t word() { return byte() | (uint32_t{byte()} << 8); }
};

enum class callback_action : uint8_t { nothing, acknowledge, terminate, restart };
callback_action on_callback = callback_action::nothing;
uint32_t restart_rate = 48000;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void host_callback()
{
    switch (on_callback) {
    case callback_action::nothing: break;
    case callback_action::acknowledge:
        check(Hw_ReadReg(11) <= 255);
        Hw_WriteReg(11, 0xFF);
        Hw_WriteReg(12, 0xFF);
        Hw_ReadReg(4);
        break;
    case callback_action::terminate: Hw_Terminate(); break;
    case callback_action::restart:
        Hw_Terminate();
        Hw_Initialize(restart_rate, 0, host_callback);
        break;
    }
}

void render_pcm(uint32_t count)
{
    std::vector<int16_t> left(count + 8, guard16), right(count + 8, guard16);
    Hw_Generate(left.data(), right.data(), count);
    for (uint32_t i = 0; i < count + 8; ++i) {
        if (i < count) {
            check(left[i] != -32768 && right[i] != -32768);
        } else {
            check(left[i] == guard16 && right[i] == guard16);
        }
    }
}

void render_wide(uint32_t count, int multi)
{
    std::vector<int32_t> bufs[8];
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        bufs[e].assign(count + 8, guard);
        out[e] = bufs[e].data();
    }
    // A running chip fills every sample it was asked for (with silence once a
    // callback has stopped it); a stopped one touches nothing.
    const bool running = Hw_ReadReg(5) == 0x71;
    Hw_GenerateEx(out, count, multi);
    for (int e = 0; e < 8; ++e) {
        const bool used = running && (multi || e < 2);
        for (uint32_t i = 0; i < count + 8; ++i) {
            const int32_t s = bufs[e][i];
            if (i < count && used)
                check(s >= -32767 && s <= 32767);
            else
                check(s == guard);
        }
    }
}

void memory_block(input& in)
{
    const uint32_t address = 0x10000u + in.word() % 0x4100u;   // also past the end of RAM
    const uint32_t count = 1 + in.byte() % 64u;
    Hw_WriteReg(3, static_cast<uint8_t>(address & 0x7F));
    Hw_WriteReg(3, static_cast<uint8_t>((address >> 7) & 0x7F));
    Hw_WriteReg(3, static_cast<uint8_t>((address >> 14) & 7));
    Hw_WriteReg(3, static_cast<uint8_t>(0x80 | count));
    for (uint32_t i = 0; i < count; ++i)
        Hw_WriteReg(3, in.byte());
}

void control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

// An effect program download through the control registers: a random pick of
// the data sheet's templates over random words (so random delay addresses),
// random coefficients, a commit and the run bit, as a host would send them.
void effect_program(input& in)
{
    uint32_t words[768][2] = {};
    const uint32_t seed = in.word() | (in.word() << 16);
    for (uint32_t w = 0; w < 768; ++w) {
        const uint32_t x = (w + 1) * 2654435761u ^ seed;
        words[w][0] = x;
        words[w][1] = (x >> 7) & 0xFFFF;
    }
    const uint32_t picks = in.word() | (in.word() << 16);
    for (int t = 0; t < effect_template_count; ++t) {
        if (!(picks >> t & 1))
            continue;
        const effect_template& tp = effect_templates[t];
        for (int k = 0; k < tp.count; ++k) {
            words[tp.first_word + k][0] = tp.words[k].low;
            words[tp.first_word + k][1] = tp.words[k].high;
        }
    }
    control(48, 0x80);
    control(48, 0x00);
    control(58, in.byte());   // memory split, also an empty area A
    control(59, in.byte());
    control(48, 0x01);
    control(49, 0);
    control(50, 0);
    for (const auto& w : words) {
        const uint8_t bytes[6] = {static_cast<uint8_t>(w[1] >> 8), static_cast<uint8_t>(w[1]),
                                  static_cast<uint8_t>(w[0] >> 24), static_cast<uint8_t>(w[0] >> 16),
                                  static_cast<uint8_t>(w[0] >> 8), static_cast<uint8_t>(w[0])};
        for (uint8_t r = 0; r < 6; ++r)
            control(static_cast<uint8_t>(51 + r), bytes[r]);
    }
    control(48, 0x00);
    for (uint32_t n = in.byte(); n > 0 && in.more(); --n) {
        const uint32_t address = in.word() % 768u;
        control(49, static_cast<uint8_t>(address >> 8));
        control(50, static_cast<uint8_t>(address));
        control(55, in.byte());
        control(56, in.byte());
    }
    control(49, 0);
    control(50, 0);
    control(55, 0xFF);
    control(56, 0xFF);
    control(48, 0x40);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input in{data, size};
    on_callback = callback_action::nothing;
    Hw_Initialize(rates[in.byte() % 5], 0, host_callback);
    while (in.more()) {
        const uint8_t op = in.byte();
        switch (op % 13) {
        case 0:
        case 1:
        case 2: {
            const uint8_t port = in.byte();
            Hw_WriteReg(static_cast<uint8_t>(op & 0x80 ? port : port & 0x0F), in.byte());
            break;
        }
        case 3: {   // a control register by index and data
            Hw_WriteReg(1, in.byte());
            Hw_WriteReg(2, in.byte());
            break;
        }
        case 4: {
            const int v = Hw_ReadReg(in.byte());
            check(v >= 0 && v <= 255);
            break;
        }
        case 5: render_pcm(in.word() % 3000u); break;
        case 6: render_wide(in.word() % 3000u, in.byte() & 1); break;
        case 7: {
            const int v = Hw_GetInfo(in.byte() % 8u, static_cast<int8_t>(in.byte()));
            check(v >= -1);
            break;
        }
        case 8: {
            const uint32_t channel = in.byte() % 3u;
            const uint32_t length = in.word() % 513u;
            const stream_buffer_info info{player_left[channel & 1], player_right[channel & 1], length};
            Hw_SetInfo(in.byte() % 2u, channel, (op & 0x80) ? nullptr : &info);
            break;
        }
        case 9: memory_block(in); break;
        case 10:
            on_callback = static_cast<callback_action>(in.byte() % 4);
            restart_rate = rates[in.byte() % 5];
            Hw_WriteReg(0, 0x80);       // interrupts to the host
            Hw_WriteReg(13, in.byte());
            Hw_WriteReg(14, in.byte());
            break;
        case 11:
            Hw_Terminate();
            Hw_Initialize(rates[in.byte() % 5], 0, host_callback);
            break;
        case 12: effect_program(in); break;
        }
    }
    Hw_Terminate();
    return 0;
}
