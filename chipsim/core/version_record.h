// The library's version record: a tree of keyed nodes in the layout of a
// Windows version resource (16-bit lengths and types, UTF-16 keys, 32-bit
// alignment), kept as constant data in its own ELF section so that it can be read
// back from the library file. Its translation is 0x0411/0x04B0 and its
// "PrivateBuild" string is the build number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The name of the ELF section that holds the record.
inline constexpr const char version_record_section[] = ".chipsim_version";

// The record as embedded in this library.
const uint8_t* version_record_bytes();
size_t version_record_size();

// A value found by version_query: its bytes inside the block, its length as the
// record gives it (bytes for binary values, UTF-16 units for text) and its type
// (0 binary, 1 text).
struct version_value {
    const uint8_t* data = nullptr;
    size_t length = 0;
    int type = 0;
};

// Looks up a path of backslash-separated keys ("\" is the root's fixed file
// information, "\VarFileInfo\Translation", "\StringFileInfo\041104b0\PrivateBuild").
// Keys compare without regard to ASCII case. Every length is checked against size;
// a malformed block gives false.
bool version_query(const uint8_t* block, size_t size, const char* path, version_value& out);

// A text value as narrow characters (code units above 0x7F become '?').
std::string version_text(const version_value& value);
