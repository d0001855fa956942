// Texts typed into the Contents Infomation dialog, turned into the bytes that a
// contents field holds: the encoding the chosen code type names, at most 256
// bytes, so a field never overruns its record slot.
#pragma once

#include <cstdint>
#include <string>

// The charset name iconv knows the code type by: CP932 for Shift-JIS (the
// Windows form, which the lead-byte rules of the KVEL writer follow),
// ISO-8859-1, EUC-KR or UTF-8. Null for any other code type byte.
const char* ContentsCharset(uint8_t codeType);

// `text` in the encoding of `codeType`. A character the encoding cannot hold
// becomes "?"; the text ends before the first character that would take it past
// 256 bytes, or at a U+0000. Empty for an unknown code type.
std::string EncodeContentsText(const std::u32string& text, uint8_t codeType);
