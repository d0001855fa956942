// The chip's one pseudo-random sequence. Every noise user (wave noise voices, the
// synth's noise, the random modulation of each voice filter) draws from a single
// process-wide seed, in turn, through an empty handle: what one voice hears depends
// on what the others drew before it.
#pragma once

#include <cstdint>
#include <type_traits>

// An empty handle; the state is the global seed.
struct noise_source {
    noise_source() = default;
    // Sets the global seed when set is nonzero (nothing in the chip does).
    noise_source(uint32_t seed, int32_t set);
};

// Constructs the handle in place; when set is nonzero the global seed := seed.
void noise_source_init(noise_source* self, uint32_t seed, int32_t set);

// The next value, a signed 16-bit number in an int32; advances the global seed.
int32_t noise_next();
// The same, called through a handle (which holds nothing).
inline int32_t noise_next(noise_source*) { return noise_next(); }

// The global seed as it stands (zero when the library is loaded).
uint32_t noise_seed();

// The deleting destructor of the small objects whose destructor does nothing
// (noise handles, level and pan ramps): runs the destructor and frees the object
// when bit 0 of flags is set. The object must have come from new.
template <class T>
void delete_plain(T* obj, int32_t flags) {
    static_assert(std::is_trivially_destructible_v<T>,
                  "delete_plain serves only objects whose destructor does nothing");
    if (obj == nullptr) {
        return;
    }
    if (flags & 1) {
        delete obj;
    } else {
        obj->~T();
    }
}
