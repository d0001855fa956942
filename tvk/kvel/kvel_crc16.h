// The CRC-16 that closes every KVEL file and underlies its check codes:
// polynomial 0x1021, most significant bit first, initial value 0xFFFF, result
// inverted ("123456789" gives 0xD64E).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

uint16_t KvelCrc16(std::span<const uint8_t> bytes);
