// Every allocation of this test program passes through malloc, calloc, realloc
// and operator new defined here, which forward to the allocator underneath
// (the C library's, or the sanitizer's). While a countdown is armed the n-th
// allocation fails; while accounting is on, live and peak bytes are counted;
// while one thread's allocations are counted, each of them adds one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allochooks {

// The n-th allocation from now on (n >= 1) fails, once.
void ArmCountdown(int64_t n);
// Stops the countdown; true if it made an allocation fail.
bool DisarmCountdown();
// Allocations seen since the countdown was armed.
int64_t AllocationsSinceArmed();

// Counts the allocations the calling thread makes from now on, whoever makes
// them (this program, the C++ library, the toolkit); other threads' are left
// out. None of them fails.
void StartCountingThisThread();
// The allocations counted since StartCountingThisThread; counting stops.
int64_t StopCountingThisThread();

// Counts bytes from now on: live bytes start at 0.
void StartAccounting();
// The most bytes that were live at once since StartAccounting.
int64_t StopAccounting();

}  // namespace allochooks
