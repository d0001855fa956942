// The two forms in which KVEL layouts carry a contents text: the textual form
// TAG ":" value "," of VR-1 and the data form TAG, 16-bit length, value of VR-2
// to VR-4. Texts are read up to their first zero byte, at most 256 bytes.
#pragma once

#include <cstdint>

#include "tvk/kvel/byte_array.h"

// True when, in the text encoding the code type names, `byte` starts a two-byte
// character (Shift-JIS as CP932, EUC-KR); never for Latin-1 and UTF-8.
bool IsLeadByte(uint8_t codeType, uint8_t byte);

// Appends TAG ":" value ","; nothing for an empty text. Code type 0x23 writes
// the text as UTF-8 within 256 bytes; other code types copy its bytes, a
// two-byte character as a pair. "," and "\" outside such pairs are preceded by "\".
void AppendTextTag(KvelBytes& array, const char* tag, const char* text, uint8_t codeType);

// Appends TAG, the value's length (16 bits, big-endian) and the value, nothing
// escaped; returns the bytes appended: 0 for an empty text, else 4 + the value's length.
int AppendDataTag(KvelBytes& array, const char* tag, const char* text, uint8_t codeType);
