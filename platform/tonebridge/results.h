// The library's results: 0 for success, a negative code for each kind of refusal.
#pragma once

#include <cstdint>

namespace tonebridge {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kBadHandle = -1;      // no such stream, or a stream already unloaded
inline constexpr int32_t kBadArgument = -2;    // a null pointer, a value out of range
inline constexpr int32_t kOutOfOrder = -3;     // the call does not fit the current state
inline constexpr int32_t kNoResource = -4;     // no free stream, no output, no thread
inline constexpr int32_t kUnsupported = -5;    // a function or code this library does not provide

}  // namespace tonebridge
