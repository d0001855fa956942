// The Windows side of the platform seam: load and unload through DllMain, a
// critical section as the lock, and the build number read from the DLL's own
// version resource through the system's version API.
#include "chipsim/core/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "chipsim/core/library_hooks.h"

namespace {

HMODULE own_module = nullptr;

static_assert(sizeof(CRITICAL_SECTION) <= 64, "the lock must fit its storage");

CRITICAL_SECTION* native(unsigned char* storage) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage)); }

constexpr const char canonical_name[] = "chipsim.dll";

// True when the path's last component is the canonical file name (Windows file
// names compare without regard to case).
bool has_canonical_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return _stricmp(name, canonical_name) == 0;
}

// The version block of the file at path, read with the system's version API;
// the caller frees it. Null when the file has none.
void* read_version_block(const char* path)
{
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &unused);
    if (size == 0)
        return nullptr;
    void* block = std::calloc(size + 1, 1);
    if (!block)
        return nullptr;
    if (!GetFileVersionInfoA(path, 0, size, block)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

} // namespace

device_mutex::device_mutex() { InitializeCriticalSection(native(native_)); }
void device_mutex::lock() { EnterCriticalSection(native(native_)); }
void device_mutex::unlock() { LeaveCriticalSection(native(native_)); }

device_mutex& device_lock()
{
    alignas(device_mutex) static unsigned char storage[sizeof(device_mutex)];
    static device_mutex* lock = new (storage) device_mutex();
    return *lock;
}

// The version API is asked about this DLL's own file rather than about whatever
// "chipsim.dll" the library search would find first: another copy elsewhere on
// the search path must not answer for this one, and a renamed copy answers -1.
int read_build_number()
{
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(own_module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !has_canonical_name(path))
        return -1;

    void* block = read_version_block(path);
    if (!block)
        return -1;
    int result = -1;
    void* value = nullptr;
    UINT value_length = 0;
    if (VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &value_length) && value && value_length >= 4) {
        DWORD first = 0;
        std::memcpy(&first, value, sizeof first);
        char query[64];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04lx%04lx\\PrivateBuild",
                      static_cast<unsigned long>(first & 0xFFFFu), static_cast<unsigned long>(first >> 16));
        char* text = nullptr;
        UINT text_length = 0;
        if (VerQueryValueA(block, query, reinterpret_cast<void**>(&text), &text_length) && text && text_length > 0) {
            // The value is counted in characters and ends in its terminator;
            // copy at most that much before reading a number out of it.
            char digits[32] = {};
            std::memcpy(digits, text, text_length < sizeof digits - 1 ? text_length : sizeof digits - 1);
            if (std::sscanf(digits, "%d", &result) != 1)
                result = -1;
        }
    }
    std::free(block);
    return result;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        own_module = instance;
        library_attach();
        break;
    case DLL_PROCESS_DETACH:
        library_detach();
        break;
    default:
        break;
    }
    return TRUE;
}
