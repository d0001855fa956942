// The few things that differ between the systems the library is built for: the
// process-wide lock, how the library learns that it is loaded and unloaded, and
// where its version record lives. Each system has one file behind this seam
// (platform_linux.cpp, platform_windows.cpp); nothing else in the chip knows
// which system it runs on.
#pragma once

#include <cstddef>
#include <mutex>

// A recursive lock. Meets BasicLockable, so std::lock_guard and
// std::unique_lock work with it. Only the platform file makes and unmakes it,
// through device_lock_storage, which each platform file defines: on Linux a
// recursive mutex made on first use and never destroyed (the unload hook and
// late callers may still take it after static destructors have run); on
// Windows a critical section made when the DLL is loaded and deleted when it is
// unloaded, once the chip has been released.
class device_mutex {
public:
    void lock();
    void unlock();

    device_mutex(const device_mutex&) = delete;
    device_mutex& operator=(const device_mutex&) = delete;

private:
    friend struct device_lock_storage;
    device_mutex();
    ~device_mutex();

    // The system's lock object lives here, built in place by the platform file.
    alignas(std::max_align_t) unsigned char native_[64];
};

// The lock of every exported function.
device_mutex& device_lock();

// The decimal "PrivateBuild" value of the version record of this library's own
// file, or -1 when the file does not carry the canonical name (libchipsim.so,
// chipsim.dll) or the value cannot be read.
int read_build_number();
