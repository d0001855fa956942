#include "memory/alloc_hooks.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);

MallocFn g_malloc;
CallocFn g_calloc;
ReallocFn g_realloc;
FreeFn g_free;

// Looking the real functions up may itself allocate; those few requests are
// served from a static arena that is never given back.
alignas(std::max_align_t) unsigned char g_arena[16384];
size_t g_arenaUsed;
bool g_resolving;

bool InArena(const void* p) { return p >= g_arena && p < g_arena + sizeof g_arena; }

void* FromArena(size_t n)
{
    n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (g_arenaUsed + n > sizeof g_arena)
        return nullptr;
    void* p = g_arena + g_arenaUsed;
    g_arenaUsed += n;
    return p;
}

void Resolve()
{
    if (g_malloc || g_resolving)
        return;
    g_resolving = true;
    g_calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    g_realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    g_free = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    g_malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    g_resolving = false;
}

std::atomic<int64_t> g_countdown{0};   // 0: not armed
std::atomic<int64_t> g_seen{0};
std::atomic<bool> g_fired{false};
std::atomic<bool> g_accounting{false};
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

// True when this allocation is the one to fail.
bool Refuse()
{
    if (g_countdown.load(std::memory_order_relaxed) == 0)
        return false;
    g_seen.fetch_add(1, std::memory_order_relaxed);
    if (g_countdown.fetch_sub(1, std::memory_order_relaxed) == 1) {
        g_fired = true;
        return true;
    }
    return false;
}

void Account(void* p, int64_t sign)
{
    if (!p || !g_accounting.load(std::memory_order_relaxed))
        return;
    const int64_t live = g_live.fetch_add(sign * int64_t(malloc_usable_size(p))) + sign * int64_t(malloc_usable_size(p));
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

extern "C" {

void* malloc(size_t n)
{
    Resolve();
    if (!g_malloc)
        return FromArena(n);
    if (Refuse())
        return nullptr;
    void* p = g_malloc(n);
    Account(p, +1);
    return p;
}

void* calloc(size_t n, size_t size)
{
    Resolve();
    if (!g_calloc) {
        void* p = FromArena(n * size);
        return p;   // the arena is zero and never reused
    }
    if (Refuse())
        return nullptr;
    void* p = g_calloc(n, size);
    Account(p, +1);
    return p;
}

void* realloc(void* old, size_t n)
{
    Resolve();
    if (InArena(old)) {
        void* p = malloc(n);
        if (p)
            std::copy_n(static_cast<unsigned char*>(old), std::min<size_t>(n, sizeof g_arena - size_t(static_cast<unsigned char*>(old) - g_arena)), static_cast<unsigned char*>(p));
        return p;
    }
    if (n > 0 && Refuse())
        return nullptr;
    Account(old, -1);
    void* p = g_realloc(old, n);
    Account(p ? p : (n > 0 ? old : nullptr), +1);
    return p;
}

void free(void* p)
{
    if (!p || InArena(p))
        return;
    Resolve();
    Account(p, -1);
    g_free(p);
}

}  // extern "C"

void* operator new(size_t n)
{
    if (void* p = malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

namespace allochooks {

void ArmCountdown(int64_t n)
{
    g_fired = false;
    g_seen = 0;
    g_countdown = n;
}

bool DisarmCountdown()
{
    g_countdown = 0;
    return g_fired.load();
}

int64_t AllocationsSinceArmed() { return g_seen.load(); }

void StartAccounting()
{
    g_live = 0;
    g_peak = 0;
    g_accounting = true;
}

int64_t StopAccounting()
{
    g_accounting = false;
    return g_peak.load();
}

}  // namespace allochooks
