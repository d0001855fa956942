#include "tvk/kvel/kvel_crc16.h"

#include <array>

namespace {

// Eight tables, so that the loop folds eight bytes per step: table 0 is the
// classic byte-at-a-time table, table j advances a byte's remainder through j
// further zero bytes. The result is that of the plain byte loop.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables MakeTables()
{
    CrcTables t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        t[0][b] = uint16_t(crc);
    }
    for (int j = 1; j < 8; ++j)
        for (unsigned b = 0; b < 256; ++b)
            t[j][b] = uint16_t((t[j - 1][b] << 8) ^ t[0][t[j - 1][b] >> 8]);
    return t;
}

constexpr CrcTables kTables = MakeTables();

inline unsigned Step(unsigned crc, uint8_t byte)
{
    return ((crc << 8) ^ kTables[0][((crc >> 8) ^ byte) & 0xFF]) & 0xFFFF;
}

}  // namespace

uint16_t KvelCrc16(std::span<const uint8_t> bytes)
{
    unsigned crc = 0xFFFF;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    while (n >= 8) {
        // The register meets only the first two bytes; the other six enter as
        // bytes whose remainders are carried forward by the later tables.
        const unsigned a = ((crc >> 8) ^ p[0]) & 0xFF;
        const unsigned b = (crc ^ p[1]) & 0xFF;
        crc = kTables[7][a] ^ kTables[6][b] ^ kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^
              kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = Step(crc, *p++);
    return uint16_t(~crc);
}
