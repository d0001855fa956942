/*
 * Replaces malloc, calloc, realloc, free and the new and delete operators, so that tests can make
 * a chosen allocation fail, count one thread's allocations and measure peak heap use. An
 * allocation passes Refuse, which counts it and may fail it, then the real function, then Account.
 * The real functions are looked up on first use, and requests made before they are known come from
 * a static arena. The allochooks functions set and read the globals that steer this.
 */
#include "memory/alloc_hooks.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#include <new>

// The entry points run before a sanitizer runtime has set itself up (it
// allocates while it starts): they must not be instrumented.
#define TVK_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined")))

namespace {

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);

// Null until Resolve has run; as zero-initialised statics they can be tested before any
// constructor has run.
MallocFn g_malloc;
CallocFn g_calloc;
ReallocFn g_realloc;
FreeFn g_free;

// Looking the real functions up may itself allocate; those few requests are
// served from a static arena that is never given back.
alignas(std::max_align_t) unsigned char g_arena[16384];
size_t g_arenaUsed;
// Set while dlsym runs, so that an allocation made inside it does not start the look-up again.
bool g_resolving;

TVK_UNINSTRUMENTED bool InArena(const void* p) { return p >= g_arena && p < g_arena + sizeof g_arena; }

TVK_UNINSTRUMENTED void* FromArena(size_t n)
{
    // Rounded up to keep the next block aligned: with an alignment of 16, 20 becomes 32.
    n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (g_arenaUsed + n > sizeof g_arena)
        return nullptr;
    void* p = g_arena + g_arenaUsed;
    g_arenaUsed += n;
    return p;
}

TVK_UNINSTRUMENTED void Resolve()
{
    if (g_malloc || g_resolving)
        return;
    g_resolving = true;
    g_calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    g_realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    g_free = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    // Looked up last, because a set g_malloc tells later calls that the look-up is done.
    g_malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    g_resolving = false;
}

// Plain variables with atomic builtins: std::atomic's members are functions of
// their own, instrumented like any other in a sanitizer build.
int64_t g_countdown;   // 0: not armed
int64_t g_seen;
bool g_fired;
bool g_accounting;
// Net bytes since StartAccounting; freeing an older block can take it below 0.
int64_t g_live;
int64_t g_peak;

bool g_counting;
pthread_t g_countedThread;
int64_t g_counted;

// True when this allocation is the one to fail.
TVK_UNINSTRUMENTED bool Refuse()
{
    // Counted before the refusal, so a refused allocation counts too. The acquire makes the
    // g_countedThread written before the flag visible here.
    if (__atomic_load_n(&g_counting, __ATOMIC_ACQUIRE) && pthread_equal(pthread_self(), g_countedThread))
        __atomic_fetch_add(&g_counted, 1, __ATOMIC_RELAXED);
    if (__atomic_load_n(&g_countdown, __ATOMIC_RELAXED) == 0)
        return false;
    __atomic_fetch_add(&g_seen, 1, __ATOMIC_RELAXED);
    // fetch_sub gives the old value: armed with 3, the calls see 3, 2 and 1, and the third is
    // refused. The countdown then rests at 0, so later allocations go through.
    if (__atomic_fetch_sub(&g_countdown, 1, __ATOMIC_RELAXED) == 1) {
        __atomic_store_n(&g_fired, true, __ATOMIC_RELAXED);
        return true;
    }
    return false;
}

TVK_UNINSTRUMENTED void Account(void* p, int64_t sign)
{
    if (!p || !__atomic_load_n(&g_accounting, __ATOMIC_RELAXED))
        return;
    // The usable size can be read again when the block is freed, so no size has to be stored; p
    // must still be allocated here.
    const int64_t bytes = sign * int64_t(malloc_usable_size(p));
    const int64_t live = __atomic_add_fetch(&g_live, bytes, __ATOMIC_RELAXED);
    int64_t peak = __atomic_load_n(&g_peak, __ATOMIC_RELAXED);
    // A failed exchange loads the current peak into `peak`; the loop ends once that is no lower
    // than `live`.
    while (live > peak && !__atomic_compare_exchange_n(&g_peak, &peak, live, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

}  // namespace

extern "C" {

TVK_UNINSTRUMENTED void* malloc(size_t n)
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

TVK_UNINSTRUMENTED void* calloc(size_t n, size_t size)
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

TVK_UNINSTRUMENTED void* realloc(void* old, size_t n)
{
    Resolve();
    if (InArena(old)) {
        // Only the look-up's own requests live there; copy what can be copied.
        auto* p = static_cast<unsigned char*>(malloc(n));
        // The arena keeps no block sizes, so the copy is bounded by n and the arena's end and may
        // take bytes beyond the old block.
        const size_t left = sizeof g_arena - size_t(static_cast<unsigned char*>(old) - g_arena);
        for (size_t i = 0; p && i < n && i < left; ++i)
            p[i] = static_cast<unsigned char*>(old)[i];
        return p;
    }
    if (n > 0 && Refuse())
        return nullptr;
    // Taken off first, as the old block's size cannot be read once g_realloc has released it.
    Account(old, -1);
    void* p = g_realloc(old, n);
    // A failed resize leaves the old block alive, so its bytes are added back; a null result for
    // size 0 adds nothing.
    Account(p ? p : (n > 0 ? old : nullptr), +1);
    return p;
}

TVK_UNINSTRUMENTED void free(void* p)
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
    // A size of 0 asks for 1 byte, because malloc(0) may return null, which would read as a
    // failure here.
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
    // Reset before the countdown is set, since other threads start counting as soon as it is not
    // 0.
    __atomic_store_n(&g_fired, false, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_seen, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_countdown, n, __ATOMIC_SEQ_CST);
}

// False means the armed number was not reached, which tells a caller stepping through n that it
// has passed the last allocation.
bool DisarmCountdown()
{
    __atomic_store_n(&g_countdown, 0, __ATOMIC_SEQ_CST);
    return __atomic_load_n(&g_fired, __ATOMIC_SEQ_CST);
}

int64_t AllocationsSinceArmed() { return __atomic_load_n(&g_seen, __ATOMIC_SEQ_CST); }

void StartCountingThisThread()
{
    g_countedThread = pthread_self();
    __atomic_store_n(&g_counted, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_counting, true, __ATOMIC_SEQ_CST);
}

int64_t StopCountingThisThread()
{
    __atomic_store_n(&g_counting, false, __ATOMIC_SEQ_CST);
    return __atomic_load_n(&g_counted, __ATOMIC_SEQ_CST);
}

void StartAccounting()
{
    __atomic_store_n(&g_live, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_peak, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_accounting, true, __ATOMIC_SEQ_CST);
}

int64_t StopAccounting()
{
    __atomic_store_n(&g_accounting, false, __ATOMIC_SEQ_CST);
    // The highest net growth since StartAccounting, not the total in use.
    return __atomic_load_n(&g_peak, __ATOMIC_SEQ_CST);
}

}  // namespace allochooks
