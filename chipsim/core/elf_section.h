// Reads one named section out of an ELF file of this machine's class and byte
// order, with every offset and size checked against the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The section's bytes, or false when the file cannot be read, is not such an ELF
// file, is malformed, or has no section of that name.
bool read_elf_section(const std::string& path, const char* name, std::vector<uint8_t>& bytes);
