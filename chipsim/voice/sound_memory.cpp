#include "chipsim/voice/sound_memory.h"

#include <cstring>

#include "chipsim/tables/sound_rom_image.h"

static_assert(sound_rom_image_size == sound_rom_size);

namespace {

// Read-only area followed by the RAM, one array so that runs may cross from one
// into the other.
uint8_t memory[sound_memory_end];

}  // namespace

void sound_memory_init()
{
    std::memcpy(memory, sound_rom_image, sound_rom_size);
    std::memset(memory + sound_ram_base, 0, sound_ram_size);
}

void sound_memory_write(uint32_t address, uint8_t value)
{
    if (address >= sound_ram_base && address < sound_memory_end)
        memory[address] = value;
}

uint8_t sound_memory_read(uint32_t address)
{
    return address < sound_memory_end ? memory[address] : 0xFF;
}

uint16_t sound_memory_read_be16(uint32_t address)
{
    const uint32_t high = sound_memory_read(address);
    // address + 1 may wrap for address 0xFFFFFFFF; it then reads byte 0, so
    // step explicitly past the end instead.
    const uint32_t low = address < sound_memory_end ? sound_memory_read(address + 1) : 0xFF;
    return static_cast<uint16_t>((high << 8) | low);
}

const uint8_t* sound_memory_ptr(uint32_t address)
{
    return address < sound_memory_end ? memory + address : nullptr;
}

uint32_t sound_memory_bytes_left(uint32_t address)
{
    return address < sound_memory_end ? sound_memory_end - address : 0;
}

const uint8_t* sound_memory_span(uint32_t address, uint32_t length)
{
    if (address >= sound_memory_end || length > sound_memory_end - address)
        return nullptr;
    return memory + address;
}

void sound_memory_copy(uint32_t address, uint8_t* dst, uint32_t length)
{
    const uint32_t left = sound_memory_bytes_left(address);
    const uint32_t inside = length < left ? length : left;
    if (inside != 0)
        std::memcpy(dst, memory + address, inside);
    if (length > inside)
        std::memset(dst + inside, 0xFF, length - inside);
}
