// UTF-8 values of contents texts held in UTF-8 (code type 0x23): the text is
// read through UTF-16 with iconv, so only well-formed text passes, and written
// back within the 256-byte limit of a tag value.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/kvel/byte_array.h"

// The characters of a UTF-8 text of `length` bytes (no terminator needed); a
// surrogate pair becomes one character. A text of the full 256 bytes that ends
// inside a character loses only that character. False when the text cannot be
// converted.
bool DecodeUtf8Text(const char* text, uint32_t length, std::vector<char32_t>& characters);

// Appends the characters as UTF-8, at most 256 bytes: the first character that
// does not fit ends the value. With `escape`, "," and "\" are preceded by "\";
// the escape byte does not count toward the limit, but an escaped character is
// written only while the count before it is at most 254. Returns the count.
uint32_t AppendUtf8Value(KvelBytes& array, const std::vector<char32_t>& characters, bool escape);
