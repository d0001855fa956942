/*
 * Stores numbers big-endian in byte arrays and frames chunks whose length is known only once the
 * body is complete. BeginChunk returns an offset, not a pointer, so it survives reallocation as
 * the array grows. Chunks can nest as long as the inner one is ended first.
 */
#include "tvk/kvel/byte_array.h"

int PutU32BE(uint8_t* position, uint32_t value)
{
    if (!position)
        return -1;
    position[0] = uint8_t(value >> 24);
    position[1] = uint8_t(value >> 16);
    position[2] = uint8_t(value >> 8);
    position[3] = uint8_t(value);
    return 0;
}

int PutU16BE(uint8_t* position, uint16_t value)
{
    if (!position)
        return -1;
    position[0] = uint8_t(value >> 8);
    position[1] = uint8_t(value);
    return 0;
}

int AppendU32BE(KvelBytes& array, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    array.insert(array.end(), bytes, bytes + 4);
    return 0;
}

int AppendU16BE(KvelBytes& array, uint16_t value)
{
    array.push_back(uint8_t(value >> 8));
    array.push_back(uint8_t(value));
    return 0;
}

int AppendBytes(KvelBytes& array, const void* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return -1;
    const auto* first = static_cast<const uint8_t*>(bytes);
    // The source must not lie inside the same array, since insert may move its storage.
    array.insert(array.end(), first, first + length);
    return 0;
}

int AppendVarLen(KvelBytes& array, uint32_t value)
{
    int groups = 1;
    // Five groups cover 32 bits, and the limit also keeps the shift at 28 or less.
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (int g = groups - 1; g >= 0; --g) {
        const uint8_t bits = uint8_t((value >> (7 * g)) & 0x7F);
        // 200 is 1 * 128 + 72, so it is stored as 0x81 0x48.
        array.push_back(g > 0 ? uint8_t(bits | 0x80) : bits);
    }
    return groups;
}

size_t BeginChunk(KvelBytes& array, const char (&id)[5])
{
    const size_t start = array.size();
    array.insert(array.end(), id, id + 4);
    AppendU32BE(array, 0);
    return start;
}

size_t BeginChunk(KvelBytes& array, const char (&id)[4], uint8_t parameter)
{
    const size_t start = array.size();
    array.insert(array.end(), id, id + 3);
    array.push_back(parameter);
    AppendU32BE(array, 0);
    return start;
}

void EndChunk(KvelBytes& array, size_t start)
{
    // The 8 header bytes don't count: a chunk begun at 10 in an array now 23 long has a body of 5.
    PutU32BE(array.data() + start + 4, uint32_t(array.size() - start - 8));
}
