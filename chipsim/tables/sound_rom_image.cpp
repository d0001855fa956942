/*
 * Embeds the sound ROM bytes in the library as constant data.
 */
#include "chipsim/tables/sound_rom_image.h"

const uint8_t sound_rom_image[sound_rom_image_size] = {
#include "chipsim/tables/sound_rom_image.inc"
};
