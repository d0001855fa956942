// Where the loader can pick a function by the processor (x86-64 Linux), the
// integer loops marked with CHIPSIM_AVX2_CLONES are also built for AVX2: the
// same loops with wider vectors and a native 32-bit multiply, so the output is
// the same whichever copy runs. Elsewhere the mark is empty. Only functions of
// internal linkage take it: the clones of an external one would be exported
// whatever the library's visibility.
#pragma once

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define CHIPSIM_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CHIPSIM_AVX2_CLONES
#endif
