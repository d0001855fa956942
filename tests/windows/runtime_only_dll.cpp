// A DLL that holds nothing of the chip, only what chipsim.dll brings of the C++
// runtime: code that may throw (so the unwinder, which registers the DLL's
// unwind tables at load) and the same release of the runtime's emergency
// exception pool at unload. Built and linked like chipsim.dll, it shows what
// this toolchain leaves behind at every unload of any such DLL; the unload
// test holds chipsim.dll to leaving no more.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace __gnu_cxx {
void __freeres();
}

extern "C" __declspec(dllexport) int runtime_only_check(int value)
{
    if (value < 0)
        throw value;
    return value;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH)
        __gnu_cxx::__freeres();
    return TRUE;
}
