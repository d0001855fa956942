// Rendering allocates nothing: every global operator new of this test program is
// counted, and the count must not move across render calls.
#include "chip_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};

void* counted_alloc(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(align)), size ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace chip_test;

namespace {

class no_allocation : public ::testing::TestWithParam<uint32_t> {
protected:
    void TearDown() override { Hw_Terminate(); }
};

TEST_P(no_allocation, while_rendering)
{
    ASSERT_EQ(Hw_Initialize(GetParam(), 0, quiet_callback), 0);
    std::vector<int16_t> l(4096), r(4096);
    std::vector<int32_t> wide[8];
    int32_t* out[8];
    for (int e = 0; e < 8; ++e) {
        wide[e].resize(4096);
        out[e] = wide[e].data();
    }
    // Interrupts on, so that the whole block path runs.
    write_voice(25, 0x01);
    Hw_WriteReg(13, 0x10);
    Hw_WriteReg(0, 0x80);

    const long before = allocations.load();
    delete new int(1);
    ASSERT_EQ(allocations.load(), before + 1) << "the counting operator new is in use";
    Hw_Generate(l.data(), r.data(), 4096);
    Hw_GenerateEx(out, 4096, 0);
    Hw_GenerateEx(out, 4096, 1);
    Hw_Generate(nullptr, nullptr, 0);
    EXPECT_EQ(allocations.load(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(every_rate, no_allocation, ::testing::Values(22050u, 24000u, 32000u, 44100u, 48000u),
                         [](const auto& info) { return std::to_string(info.param) + "_hz"; });

} // namespace
