// Random tone records, register writes and render lengths through the FM engine's
// own interface: whatever the bytes, rendering must neither crash nor read or
// write outside sound memory and the buses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chipsim/fm/fm_interface.h"
#include "chipsim/tables/mix_tables.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"
#include "engine_fuzz_input.h"

namespace {

using engine_fuzz::reader;

void render(uint32_t n)
{
    render_fm_engine(n, engine_fuzz::buses());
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
    if (create_fm_engine(rate, &table) != 0) {
        return 0;
    }
    // Eight voices start keyed, each on a tone record wherever the input points
    // (the built-in area, the RAM, or past the end).
    for (uint32_t v = 0; v < 8; ++v) {
        write_fm_voice_reg(v, 1, in.byte(), 0);
        write_fm_voice_reg(v, 2, in.byte(), 0);
        write_fm_voice_reg(v, 6, 0x7C, 0);
        write_fm_voice_reg(v, 7, in.byte(), 0);
        write_fm_voice_reg(v, 8, in.byte(), 0);
        write_fm_voice_reg(v, 3, in.byte(), 0);
        write_fm_voice_reg(v, 10, 0x40, 0);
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
        case 2: { // an FM voice register, any set
            const uint32_t set = in.byte() % 80;
            const uint32_t reg = in.byte() % 12;
            write_fm_voice_reg(set, reg, in.byte(), 0);
            break;
        }
        case 3: // a reset write
            write_fm_voice_reg(in.byte() % 64, 1 + in.byte() % 10, in.byte(), 1);
            break;
        case 4: // user waveform registers
            load_fm_user_wave(40 + in.byte() % 11, in.byte());
            break;
        case 5: // mix voice registers
            write_mix_voice_reg(in.byte() % 64, 12 + in.byte() % 12, in.byte() & 0x7F);
            break;
        case 6: // mix group registers
            write_mix_group_reg(in.byte() % 16, 115 + in.byte() % 7, in.byte() & 0x7F);
            break;
        case 7: {
            const uint8_t v = in.byte();
            set_fm_level(v & 3, static_cast<uint32_t>(level_table[(v >> 2) & 31]));
            break;
        }
        default:
            render(in.word() % 1100); // longer than the buses: the engine clamps
            break;
        }
    }
    render(48);
    free_fm_engine();
    return 0;
}
