// A copy of chipsim.dll loaded by path, for the tests that need a module of
// their own: under another name, in another folder, or loaded and unloaded
// again and again.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>

#include "chipsim/core/chipsim.h"

inline constexpr wchar_t dll_name[] = L"" CHIPSIM_DLL_NAME;

// The folder of this program, where chipsim.dll lies, grown until the whole
// path fits.
inline std::wstring program_folder()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = 0;
    while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    path.resize(n);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A copy of chipsim.dll (or of another DLL beside this program) under another
// name or in another folder (given below this program's folder, each folder on
// the way made as needed), loaded by path and unloaded when the object goes.
struct loaded_copy {
    HMODULE module = nullptr;

    explicit loaded_copy(const std::wstring& relative, const wchar_t* source = dll_name)
    {
        const std::wstring folder = program_folder();
        for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1))
            CreateDirectoryW((folder + relative.substr(0, at)).c_str(), nullptr);
        const std::wstring target = folder + relative;
        if (CopyFileW((folder + source).c_str(), target.c_str(), FALSE))
            module = LoadLibraryW(target.c_str());
    }
    loaded_copy(const loaded_copy&) = delete;
    loaded_copy& operator=(const loaded_copy&) = delete;
    ~loaded_copy()
    {
        if (module)
            FreeLibrary(module);
    }
    // Through the generic function pointer type, which every function pointer
    // converts to and from.
    template <typename F> F get(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
};

using initialize_fn = int (*)(uint32_t, uint8_t, irq_callback);
using terminate_fn = void (*)();
using get_info_fn = int (*)(uint32_t, int);
using generate_fn = void (*)(int16_t*, int16_t*, uint32_t);
using write_reg_fn = void (*)(uint8_t, uint8_t);
using read_reg_fn = int (*)(uint8_t);

