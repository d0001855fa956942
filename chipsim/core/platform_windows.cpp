// The Windows side of the platform seam: load and unload through DllMain, a
// critical section as the lock, and the build number read from the DLL's own
// version resource through the system's version API.
#include "chipsim/core/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "chipsim/core/library_hooks.h"

#if defined(__GLIBCXX__)
// libstdc++'s hook that frees its emergency exception pool (declared in no
// header; memory checkers call it at exit).
namespace __gnu_cxx {
void __freeres();
}
#endif

namespace {

HMODULE own_module = nullptr;

// The longest path the system's wide functions take, in characters.
constexpr size_t max_path_characters = 32768;

static_assert(sizeof(CRITICAL_SECTION) <= 64, "the lock must fit its storage");

CRITICAL_SECTION* native(unsigned char* storage) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage)); }

constexpr const wchar_t canonical_name[] = L"chipsim.dll";

// The full path of this DLL's own file, wide so that every character of every
// folder survives, and not cut at MAX_PATH: the buffer grows until the path
// fits. Empty when the system cannot tell.
std::wstring own_file()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(own_module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that filled the buffer may have been cut (the system then
        // returns the buffer's size, with or without an error).
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= max_path_characters)
            return {};
        path.resize(path.size() * 2);
    }
}

// True when the path's last component is the canonical file name, compared
// the way the file system compares names: without regard to case.
bool has_canonical_name(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/:");
    const wchar_t* name = path.c_str() + (slash == std::wstring::npos ? 0 : slash + 1);
    return CompareStringOrdinal(name, -1, canonical_name, -1, TRUE) == CSTR_EQUAL;
}

// The version block of the file at path, read with the system's version API;
// the caller frees it. Null when the file has none.
void* read_version_block(const std::wstring& path)
{
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0)
        return nullptr;
    void* block = std::calloc(size + 1, 1);
    if (!block)
        return nullptr;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// The C++ runtime linked into the DLL allocates an emergency pool for
// exceptions thrown while memory is short (74,752 bytes in the 64-bit DLL,
// 18,944 in the 32-bit one) from a static constructor, and frees it only when
// asked through this hook. Nothing in the DLL throws once the chip is
// released, so the unload gives the pool back instead of leaving it behind at
// every unload.
void release_runtime_pool()
{
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
}

} // namespace

device_mutex::device_mutex() { InitializeCriticalSection(native(native_)); }
device_mutex::~device_mutex() { DeleteCriticalSection(native(native_)); }
void device_mutex::lock() { EnterCriticalSection(native(native_)); }
void device_mutex::unlock() { LeaveCriticalSection(native(native_)); }

// The lock is made at process attach, before the load hook, and deleted at
// process detach, after the unload hook has released the chip. The loader runs
// both one thread at a time, so the lock needs no function-local static: its
// thread-safe guard would make the threads library set up records for the
// calling thread that stay behind in the heap when the DLL is unloaded.
struct device_lock_storage {
    alignas(device_mutex) static inline unsigned char bytes[sizeof(device_mutex)];

    static device_mutex& get() { return *std::launder(reinterpret_cast<device_mutex*>(bytes)); }
    static void create() { new (bytes) device_mutex(); }
    static void destroy() { get().~device_mutex(); }
};

device_mutex& device_lock() { return device_lock_storage::get(); }

// The version API is asked about this DLL's own file rather than about whatever
// "chipsim.dll" the library search would find first: another copy elsewhere on
// the search path must not answer for this one, and a renamed copy answers -1.
// Wide functions throughout, so that a folder the system's code page cannot
// spell still names the file; the path goes to the version API as the loader
// reports it, so a DLL the host could load by a long (\\?\) path is read by
// that same path.
int read_build_number()
{
    const std::wstring path = own_file();
    if (path.empty() || !has_canonical_name(path))
        return -1;

    void* block = read_version_block(path);
    if (!block)
        return -1;
    int result = -1;
    void* value = nullptr;
    UINT value_length = 0;
    if (VerQueryValueW(block, L"\\VarFileInfo\\Translation", &value, &value_length) && value && value_length >= 4) {
        DWORD first = 0;
        std::memcpy(&first, value, sizeof first);
        wchar_t query[64];
        std::swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04lx%04lx\\PrivateBuild",
                      static_cast<unsigned long>(first & 0xFFFFu), static_cast<unsigned long>(first >> 16));
        wchar_t* text = nullptr;
        UINT text_length = 0;
        if (VerQueryValueW(block, query, reinterpret_cast<void**>(&text), &text_length) && text && text_length > 0) {
            // The value is counted in characters and ends in its terminator;
            // copy at most that much before reading a number out of it.
            wchar_t digits[32] = {};
            constexpr UINT room = std::size(digits) - 1; // the last stays the terminator
            const UINT n = text_length < room ? text_length : room;
            std::wmemcpy(digits, text, n);
            if (std::swscanf(digits, L"%d", &result) != 1)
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
        device_lock_storage::create();
        library_attach();
        break;
    case DLL_PROCESS_DETACH:
        library_detach();
        device_lock_storage::destroy();
        release_runtime_pool();
        break;
    default:
        break;
    }
    return TRUE;
}
