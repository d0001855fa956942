// Random wave tone headers, sample data, register writes and render lengths
// through the wave engine's own interface: whatever the bytes, rendering must
// neither crash, hang nor read or write outside sound memory and the buses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chipsim/sample/wave_interface.h"
#include "chipsim/tables/mix_tables.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"
#include "engine_fuzz_input.h"

namespace {

using engine_fuzz::reader;

void render(uint32_t n)
{
    render_wave_engine(n, engine_fuzz::buses());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t rates[] = {48000, 44100, 32000, 24000, 22050, 8000};
    reader in{data, size};
    const uint32_t rate = rates[in.byte() % 6];

    sound_memory_init();
    control_regs_init();
    mix_param_table table(rate);
    if (create_wave_engine(rate, &table) != 0) {
        return 0;
    }
    // A header written whole from the input at a place it chooses (possibly in
    // the last bytes of the memory), then eight voices keyed on tones wherever
    // the input points (the built-in area, the RAM, or past the end).
    uint32_t header_at = 0x10000 + (in.word() % 0x4000);
    for (uint32_t i = 0; i < 39; ++i) {
        sound_memory_write(header_at + i, in.byte());
    }
    for (uint32_t v = 0; v < 8; ++v) {
        const bool own = (in.byte() & 1) != 0;
        write_wave_voice_reg(v, 1, own ? header_at >> 15 : in.byte(), 0);
        write_wave_voice_reg(v, 2, own ? (header_at >> 8) & 0x7F : in.byte(), 0);
        write_wave_voice_reg(v, 6, 0x7C, 0);
        write_wave_voice_reg(v, 7, in.byte(), 0);
        write_wave_voice_reg(v, 8, in.byte(), 0);
        write_wave_voice_reg(v, 3, own ? (header_at >> 1) & 0x7F : in.byte(), 0);
        write_wave_voice_reg(v, 10, 0x40, 0);
    }
    while (!in.empty()) {
        switch (in.byte() % 9) {
        case 0: { // a run of bytes into sound memory, possibly up to and past its end
            uint32_t address = 0x10000 + (in.word() % 0x4100);
            for (uint32_t len = in.byte(); len != 0 && !in.empty(); --len) {
                sound_memory_write(address++, in.byte());
            }
            break;
        }
        case 1:
        case 2: { // a wave voice register, any set
            const uint32_t set = in.byte() % 80;
            const uint32_t reg = in.byte() % 12;
            write_wave_voice_reg(set, reg, in.byte(), 0);
            break;
        }
        case 3: // a reset write, or extended mode switched
            if (in.byte() & 1) {
                control_reg_write(2, in.byte());
            } else {
                write_wave_voice_reg(in.byte() % 64, 1 + in.byte() % 10, in.byte(), 1);
            }
            break;
        case 4: // mix group registers
            write_mix_group_reg(in.byte() % 16, 115 + in.byte() % 7, in.byte() & 0x7F);
            break;
        case 5: // mix voice registers
            write_mix_voice_reg(in.byte() % 64, 12 + in.byte() % 12, in.byte() & 0x7F);
            break;
        case 6: // a new header where the first one was
            header_at = 0x10000 + (in.word() % 0x4000);
            for (uint32_t i = 0; i < 39 && !in.empty(); ++i) {
                sound_memory_write(header_at + i, in.byte());
            }
            break;
        case 7: {
            const uint8_t v = in.byte();
            set_wave_level(v & 3, static_cast<uint32_t>(level_table[(v >> 2) & 31]));
            break;
        }
        default:
            render(in.word() % 1100); // longer than the buses: the engine clamps
            break;
        }
    }
    render(48);
    free_wave_engine();
    return 0;
}
