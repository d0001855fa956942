// The Linux side of the platform seam: load and unload through the dynamic
// linker's constructor and destructor hooks, a recursive mutex as the lock, and
// the version record read back from the ELF section of the library's own file.
#include "chipsim/core/platform.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "chipsim/core/elf_section.h"
#include "chipsim/core/library_hooks.h"
#include "chipsim/core/version_record.h"

namespace {

__attribute__((constructor)) void chipsim_library_load() { library_attach(); }
__attribute__((destructor)) void chipsim_library_unload() { library_detach(); }

static_assert(sizeof(std::recursive_mutex) <= 64, "the lock must fit its storage");

std::recursive_mutex& native(unsigned char* storage) { return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage)); }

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

device_mutex::device_mutex() { new (native_) std::recursive_mutex(); }
// Defined for the class to be whole; the one lock is never destroyed here.
device_mutex::~device_mutex() { native(native_).~recursive_mutex(); }
void device_mutex::lock() { native(native_).lock(); }
void device_mutex::unlock() { native(native_).unlock(); }

struct device_lock_storage {
    static device_mutex& get()
    {
        alignas(device_mutex) static unsigned char storage[sizeof(device_mutex)];
        static device_mutex* lock = new (storage) device_mutex();
        return *lock;
    }
};

device_mutex& device_lock() { return device_lock_storage::get(); }

int read_build_number()
{
    const std::string path = own_file();
    if (path.empty() || base_name(path) != canonical_name)
        return -1;

    std::vector<uint8_t> block;
    if (!read_elf_section(path, version_record_section, block) || block.empty())
        return -1;

    version_value translation;
    if (!version_query(block.data(), block.size(), "\\VarFileInfo\\Translation", translation) ||
        translation.length < 4)
        return -1;
    const uint8_t* t = translation.data;
    const uint32_t first = uint32_t{t[0]} | (uint32_t{t[1]} << 8) | (uint32_t{t[2]} << 16) | (uint32_t{t[3]} << 24);
    char language[16];
    std::snprintf(language, sizeof language, "%04x%04x", first & 0xFFFFu, first >> 16);

    const std::string query = std::string("\\StringFileInfo\\") + language + "\\PrivateBuild";
    version_value build;
    if (!version_query(block.data(), block.size(), query.c_str(), build))
        return -1;
    int result = -1;
    if (std::sscanf(version_text(build).c_str(), "%d", &result) != 1)
        return -1;
    return result;
}
