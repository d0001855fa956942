// Random host traffic: port writes and reads, render calls of both kinds with
// random counts, information and buffer calls, restarts at every rate, and a
// callback that acts on the chip; runs of FIFO stream bytes behind random stream
// channel registers, and stream-player buffer records of every length (also 0
// and with missing pointers) whose buffers the fuzzer owns, each exactly as long
// as its record says, so that a read past one is caught. Every read must be a
// byte, every output sample within +-32767, and nothing may be written past a
// render request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chipsim/core/chipsim.h"
#include "chipsim/tables/effect_sheet.h"

namespace {

constexpr uint32_t rates[5] = {22050, 24000, 32000, 44100, 48000};
constexpr int32_t guard = 0x7EADBEEF;
constexpr int16_t guard16 = 0x7EAD;

struct input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool more() const { return pos < size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    uint32_t word() { return byte() | (uint32_t{byte()} << 8); }
};

// Host buffers handed to the stream player, each exactly as long as its record
// says. They stay valid until the input ends and the chip has been terminated.
std::vector<std::unique_ptr<int16_t[]>> player_buffers;
constexpr size_t max_player_buffers = 256;

int16_t* new_player_buffer(uint32_t length, input& in)
{
    if (player_buffers.size() >= max_player_buffers)
        return nullptr;
    player_buffers.emplace_back(new int16_t[length ? length : 1]);
    int16_t* b = player_buffers.back().get();
    const int16_t level = static_cast<int16_t>(in.word());
    for (uint32_t i = 0; i < length; ++i)
        b[i] = static_cast<int16_t>(level * ((i & 1) ? 1 : -1) + static_cast<int16_t>(i * 97));
    return b;
}

void hand_over_buffers(input& in, uint8_t op)
{
    const uint32_t channel = in.byte() % 3u;   // also a channel the player lacks
    const uint32_t length = in.word() % 4097u;
    const uint8_t missing = in.byte();
    int16_t* left = (missing & 1) ? nullptr : new_player_buffer(length, in);
    int16_t* right = (missing & 2) ? nullptr : new_player_buffer(length, in);
    const stream_buffer_info info{left, right, length};
    Hw_SetInfo(in.byte() % 2u, channel, (op & 0x80) ? nullptr : &info);
    // Rate code, key and pause of the channel, then its level registers.
    const uint8_t ch = channel & 1;
    Hw_WriteReg(1, static_cast<uint8_t>(90 + ch));
    Hw_WriteReg(2, in.byte());
    Hw_WriteReg(1, 94);
    Hw_WriteReg(2, in.byte());
    Hw_WriteReg(1, static_cast<uint8_t>(95 + in.byte() % 5u));
    Hw_WriteReg(2, in.byte());
    Hw_WriteReg(1, static_cast<uint8_t>(92 + ch));
    Hw_WriteReg(2, in.byte());
}

void write_voice(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(3, static_cast<uint8_t>(reg | 0x80));
    Hw_WriteReg(3, static_cast<uint8_t>(value | 0x80));
}

// A random register of a random stream channel, then a run of FIFO bytes into
// its data port (sometimes into its stereo partner's).
void stream_traffic(input& in)
{
    const uint8_t k = in.byte() & 3;
    write_voice(93, k);
    write_voice(static_cast<uint8_t>(94 + in.byte() % 20u), in.byte());
    if (in.byte() & 1)
        write_voice(100, in.byte());
    const uint32_t count = in.word() % 2500u;
    const uint8_t port = static_cast<uint8_t>(6 + ((k + (in.byte() & 1)) & 3));
    for (uint32_t i = 0; i < count; ++i)
        Hw_WriteReg(port, in.more() ? in.byte() : static_cast<uint8_t>(i * 29));
}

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

// One burst run over the synth's voice registers 41 to 92: user waveform
// addresses (also past RAM), partial sets and their commit, key, filter, pan.
void synth_run(input& in)
{
    const uint32_t first = 41 + in.byte() % 52u;
    const uint32_t count = 1 + in.byte() % (93u - first);
    Hw_WriteReg(3, static_cast<uint8_t>(0x80 | first));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t v = in.byte() & 0x7F;
        Hw_WriteReg(3, static_cast<uint8_t>(i + 1 == count ? v | 0x80 : v));
    }
}

// A wave tone header from the input in RAM (also in its last bytes) and a wave
// register set keyed on it through one burst run of voice registers 0 to 10.
void wave_voice(input& in)
{
    const uint32_t address = 0x10000u + (in.word() % 0x4000u & ~1u);
    Hw_WriteReg(3, static_cast<uint8_t>(address & 0x7F));
    Hw_WriteReg(3, static_cast<uint8_t>((address >> 7) & 0x7F));
    Hw_WriteReg(3, static_cast<uint8_t>((address >> 14) & 7));
    Hw_WriteReg(3, 0x80 | 39);
    for (int i = 0; i < 39; ++i)
        Hw_WriteReg(3, in.byte());
    const uint8_t run[11] = {static_cast<uint8_t>(0x40 | (in.byte() & 0x3F)),
                             static_cast<uint8_t>(address >> 15), static_cast<uint8_t>((address >> 8) & 0x7F),
                             static_cast<uint8_t>((address >> 1) & 0x7F), in.byte(), in.byte(), 0x7C, in.byte(),
                             in.byte(), in.byte(), static_cast<uint8_t>(0x40 | (in.byte() & 0x30))};
    Hw_WriteReg(3, 0x80);   // voice registers from 0 on
    for (int i = 0; i < 11; ++i)
        Hw_WriteReg(3, static_cast<uint8_t>((run[i] & 0x7F) | (i == 10 ? 0x80 : 0)));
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
    // The buffer slots outlive the chip: forget the last input's buffers.
    Hw_SetInfo(0, 0, nullptr);
    Hw_SetInfo(0, 1, nullptr);
    while (in.more()) {
        const uint8_t op = in.byte();
        switch (op % 17) {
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
        case 8: hand_over_buffers(in, op); break;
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
        case 12: stream_traffic(in); break;
        case 13: {   // stream channel levels, presets and request level
            Hw_WriteReg(1, static_cast<uint8_t>(142 + in.byte() % 30u));
            Hw_WriteReg(2, in.byte());
            break;
        }
        case 14: synth_run(in); break;
        case 15: wave_voice(in); break;
        case 16: effect_program(in); break;
        }
    }
    Hw_Terminate();
    player_buffers.clear();
    return 0;
}
