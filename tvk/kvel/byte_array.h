// Growable byte arrays in which KVEL chunks are built, and the helpers that
// store big-endian numbers, variable-length numbers and chunk headers in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using KvelBytes = std::vector<uint8_t>;

// Store 4 or 2 bytes big-endian at a position inside an array; -1 for a null position, else 0.
int PutU32BE(uint8_t* position, uint32_t value);
int PutU16BE(uint8_t* position, uint16_t value);
// Append 4 or 2 bytes big-endian; 0.
int AppendU32BE(KvelBytes& array, uint32_t value);
int AppendU16BE(KvelBytes& array, uint16_t value);
// Append length bytes; -1 for null bytes or a length of 0 or less, else 0.
int AppendBytes(KvelBytes& array, const void* bytes, int64_t length);
// Append value in groups of 7 bits, most significant first, bit 7 set on every
// byte but the last; returns the number of bytes appended.
int AppendVarLen(KvelBytes& array, uint32_t value);

// A chunk is its four-byte id, a four-byte body length, then the body. BeginChunk
// appends the id and a zero length and returns where the chunk starts; EndChunk
// stores the length of everything appended since.
size_t BeginChunk(KvelBytes& array, const char (&id)[5]);
// Ids whose fourth byte is a parameter ("MTR" and a track number, "Dch" and a code type).
size_t BeginChunk(KvelBytes& array, const char (&id)[4], uint8_t parameter);
void EndChunk(KvelBytes& array, size_t start);
