// Unloading gives back what loading and initialising took: bytes in use in the
// C runtime's heap (where the DLL's malloc and new take memory) and in the
// process heap (where the system keeps what the DLL asks of it, such as a
// critical section's record), measured with the heaps' own walks around load /
// initialise / unload cycles of copies that this program does not import.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>

#include "loaded_copy.h"

namespace {

void quiet() {}

// Taken before any test loads a copy of the same name.
const HMODULE imported_chipsim = GetModuleHandleW(dll_name);

struct heap_use {
    long long runtime = 0;
    long long process = 0;
};

heap_use operator-(const heap_use& a, const heap_use& b) { return {a.runtime - b.runtime, a.process - b.process}; }

// The walks allocate nothing, so the program's own bookkeeping stays out of
// the figures.
heap_use heap_in_use()
{
    heap_use use;
    _HEAPINFO entry{};
    int status;
    while ((status = _heapwalk(&entry)) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            use.runtime += static_cast<long long>(entry._size);
    EXPECT_EQ(status, _HEAPEND) << "the runtime's heap walk stopped early";

    const HANDLE heap = GetProcessHeap();
    HeapLock(heap);
    PROCESS_HEAP_ENTRY block{};
    while (HeapWalk(heap, &block))
        if (block.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            use.process += static_cast<long long>(block.cbData);
    HeapUnlock(heap);
    return use;
}

struct cycle_kind {
    const char* name;
    const wchar_t* dll;
    bool initialise;
    bool terminate; // before unloading; otherwise the unload must stop the chip
};

// One load / use / unload cycle of a copy in a folder of its own (the canonical
// name, so that chipsim.dll still answers its build number). Returns what the
// heaps held above the start while the DLL was loaded.
heap_use run_cycle(const cycle_kind& kind, const heap_use& start)
{
    loaded_copy copy(std::wstring(L"unload\\") + kind.dll, kind.dll);
    EXPECT_NE(copy.module, nullptr);
    EXPECT_NE(copy.module, imported_chipsim) << "the copy must be a module of its own";
    if (!copy.module)
        return {};
    if (kind.initialise) {
        auto initialize = copy.get<initialize_fn>("Hw_Initialize");
        auto generate = copy.get<generate_fn>("Hw_Generate");
        auto get_info = copy.get<get_info_fn>("Hw_GetInfo");
        EXPECT_EQ(initialize(48000, 0, quiet), 0);
        // Render (every engine and the effect unit take their part) and read
        // the build number (the version API's block).
        static int16_t left[4800], right[4800];
        generate(left, right, 4800);
        EXPECT_EQ(get_info(0, 0), 51);
    }
    const heap_use loaded = heap_in_use() - start;
    if (kind.terminate)
        copy.get<terminate_fn>("Hw_Terminate")();
    return loaded;
}

struct cycle_figures {
    heap_use loaded; // while the DLL was loaded, in the last cycle
    heap_use left;   // after all the cycles
};

cycle_figures run_cycles(const cycle_kind& kind, int cycles)
{
    // The first cycles may leave what the system sets up once per process.
    run_cycle(kind, heap_in_use());
    run_cycle(kind, heap_in_use());

    const heap_use before = heap_in_use();
    cycle_figures figures;
    for (int c = 0; c < cycles; ++c)
        figures.loaded = run_cycle(kind, before);
    figures.left = heap_in_use() - before;
    std::printf("%-57s loaded: runtime heap %+9lld, process heap %+5lld bytes; left after %d unloads: %+lld, %+lld\n",
                kind.name, figures.loaded.runtime, figures.loaded.process, cycles, figures.left.runtime,
                figures.left.process);
    return figures;
}

} // namespace

// chipsim.dll leaves behind no more than a DLL with only the C++ runtime linked
// the same way (nothing for 64-bit Windows; for 32-bit, what the threads
// library keeps for the thread that loads the DLL, see the README), whether the
// chip ran or not, and whether the host terminated it or left that to the
// unload.
TEST(ChipsimDllUnload, EveryCycleGivesBackWhatLoadAndInitialiseTook)
{
    constexpr int cycles = 6;
    const cycle_figures floor = run_cycles({"runtime_only.dll: load, unload", L"runtime_only.dll", false, false}, cycles);
    // A yardstick that kept the runtime's exception pool would hide the same
    // leak in chipsim.dll.
    EXPECT_LT(floor.left.runtime, cycles * 1024) << "the runtime-only DLL leaves more than the threads library's records";
    EXPECT_EQ(floor.left.process, 0);
    const cycle_kind kinds[] = {
        {"chipsim.dll: load, unload", dll_name, false, false},
        {"chipsim.dll: load, initialise, render, terminate, unload", dll_name, true, true},
        {"chipsim.dll: load, initialise, render, unload running", dll_name, true, false},
    };
    for (const cycle_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const cycle_figures figures = run_cycles(kind, cycles);
        if (kind.initialise) {
            EXPECT_GT(figures.loaded.runtime, 1 << 20) << "a running chip's engines must show in the runtime's heap";
        }
        EXPECT_EQ(figures.left.runtime, floor.left.runtime);
        EXPECT_EQ(figures.left.process, floor.left.process);
    }
}
