// Helpers of the KVEL tests: expected file images spelled out byte by byte, a
// bitwise CRC written from its definition, and a reader that checks a built
// file's closing CRC and check codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tvk/kvel/kvel_writer.h"

namespace kveltest {

// Literal bytes of an image: img << B{0x00, 0x01}.
struct B {
    std::vector<uint8_t> bytes;
    B(std::initializer_list<int> list)
    {
        for (int b : list)
            bytes.push_back(uint8_t(b));
    }
};

// An image written field by field: text without its terminator, literal bytes,
// and big-endian numbers.
struct Image {
    std::vector<uint8_t> bytes;
    Image& operator<<(const char* text)
    {
        for (const char* p = text; *p; ++p)
            bytes.push_back(uint8_t(*p));
        return *this;
    }
    Image& operator<<(const B& literal) { return *this << literal.bytes; }
    Image& operator<<(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    Image& repeat(int count, uint8_t value)
    {
        bytes.insert(bytes.end(), size_t(count), value);
        return *this;
    }
    size_t size() const { return bytes.size(); }
};

// CRC-16, polynomial 0x1021, MSB first, initial 0xFFFF, inverted, bit by bit.
inline uint16_t BitwiseCrc(const uint8_t* data, size_t n)
{
    unsigned crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= unsigned(data[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return uint16_t(~crc);
}

// The two characters of a check code: digits of bits 8-11 and 0-3 of CRC ^ K.
inline std::string RefCheckCode(const uint8_t* chunk, size_t n)
{
    const unsigned v = BitwiseCrc(chunk, n) ^ kKvelCheckKey;
    const char* hex = "0123456789ABCDEF";
    return {hex[v >> 8 & 15], hex[v & 15]};
}

// Stores the check code over a placeholder's "00" at `at`.
inline void PatchCode(std::vector<uint8_t>& image, size_t at, size_t chunk, size_t chunkSize)
{
    const std::string code = RefCheckCode(image.data() + chunk, chunkSize);
    image[at] = uint8_t(code[0]);
    image[at + 1] = uint8_t(code[1]);
}

// Fills in the length at 4 and appends the closing CRC.
inline void CloseImage(std::vector<uint8_t>& image)
{
    const uint32_t len = uint32_t(image.size() - 6);
    image[4] = uint8_t(len >> 24);
    image[5] = uint8_t(len >> 16);
    image[6] = uint8_t(len >> 8);
    image[7] = uint8_t(len);
    const uint16_t crc = BitwiseCrc(image.data(), image.size());
    image.push_back(uint8_t(crc >> 8));
    image.push_back(uint8_t(crc));
}

inline uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline size_t Find(const std::vector<uint8_t>& b, const std::string& what, size_t from = 0)
{
    for (size_t i = from; i + what.size() <= b.size(); ++i)
        if (std::equal(what.begin(), what.end(), b.begin() + long(i), [](char c, uint8_t u) { return uint8_t(c) == u; }))
            return i;
    return std::string::npos;
}

// Walks a built file's frame and recomputes its CRC and both check codes:
// empty when everything verifies, else what failed. `target` 0 is the textual
// layout, 1 to 3 the track layout.
std::string VerifyFile(const std::vector<uint8_t>& file, int target);

std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace kveltest
