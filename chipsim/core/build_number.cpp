/*
 * Goes from the loaded code to its file on disk, then to the version section inside it, and from
 * there to one string that is parsed as a number. The string is filed under a language key, so the
 * translation entry has to be read first to build the query path.
 */
#include "chipsim/core/build_number.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chipsim/core/elf_section.h"
#include "chipsim/core/version_record.h"

namespace {

constexpr const char canonical_name[] = "libchipsim.so";

// The file this code was loaded from, as the dynamic linker knows it. A hidden
// symbol is asked, so that a second copy of the library answers for itself.
std::string own_file()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&own_file), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int read_build_number()
{
    const std::string path = own_file();
    if (path.empty() || base_name(path) != canonical_name)
        return -1;

    std::vector<uint8_t> block;
    if (!read_elf_section(path, version_record_section, block) || block.empty())
        return -1;

    version_value translation;
    // Four bytes are read below, so a shorter value is refused.
    if (!version_query(block.data(), block.size(), "\\VarFileInfo\\Translation", translation) ||
        translation.length < 4)
        return -1;
    const uint8_t* t = translation.data;
    // Two little-endian 16-bit words, low word first: bytes 09 04 B0 04 give 0x04B00409 and the
    // key "040904b0".
    const uint32_t first = uint32_t{t[0]} | (uint32_t{t[1]} << 8) | (uint32_t{t[2]} << 16) | (uint32_t{t[3]} << 24);
    char language[16];
    std::snprintf(language, sizeof language, "%04x%04x", first & 0xFFFFu, first >> 16);

    const std::string query = std::string("\\StringFileInfo\\") + language + "\\PrivateBuild";
    version_value build;
    if (!version_query(block.data(), block.size(), query.c_str(), build))
        return -1;
    int result = -1;
    // Parsing stops at the first non-digit, so "12 beta" would give 12.
    if (std::sscanf(version_text(build).c_str(), "%d", &result) != 1)
        return -1;
    return result;
}
