// What only the Windows build has: the exports by ordinal, the version resource
// read through the system's version API under the canonical file name, and a
// DLL loaded, used and unloaded again and again in one process.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chipsim/core/chipsim.h"
#include "loaded_copy.h"

namespace {

void quiet() {}

} // namespace

TEST(ChipsimDll, ExportsTheEightFunctionsByNameAndOrdinal)
{
    HMODULE dll = GetModuleHandleA(CHIPSIM_DLL_NAME);
    ASSERT_NE(dll, nullptr);
    const char* names[] = {"Hw_Initialize", "Hw_Terminate", "Hw_GetInfo", "Hw_Generate",
                           "Hw_WriteReg", "Hw_ReadReg", "Hw_SetInfo", "Hw_GenerateEx"};
    for (int ordinal = 1; ordinal <= 8; ++ordinal) {
        FARPROC by_name = GetProcAddress(dll, names[ordinal - 1]);
        FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(by_name, nullptr) << names[ordinal - 1];
        EXPECT_EQ(by_name, by_ordinal) << "ordinal " << ordinal;
    }
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(9)), nullptr);
    // Internal functions stay inside.
    EXPECT_EQ(GetProcAddress(dll, "read_build_number"), nullptr);
    EXPECT_EQ(GetProcAddress(dll, "library_attach"), nullptr);
}

TEST(ChipsimDll, BuildNumberComesFromTheVersionResource)
{
    EXPECT_EQ(Hw_GetInfo(0, 0), -1) << "an uninitialised chip answers nothing";
    ASSERT_EQ(Hw_Initialize(48000, 0, quiet), 0);
    EXPECT_EQ(Hw_GetInfo(0, 0), 51);
    Hw_Terminate();
    EXPECT_EQ(Hw_GetInfo(0, 0), -1);
}

TEST(ChipsimDll, RenamedCopyHasNoBuildNumber)
{
    loaded_copy copy(L"renamed\\chipsim_copy.dll");
    ASSERT_NE(copy.module, nullptr);
    auto initialize = copy.get<initialize_fn>("Hw_Initialize");
    auto get_info = copy.get<get_info_fn>("Hw_GetInfo");
    auto terminate = copy.get<terminate_fn>("Hw_Terminate");
    ASSERT_TRUE(initialize && get_info && terminate);
    ASSERT_EQ(initialize(48000, 0, quiet), 0);
    EXPECT_EQ(get_info(0, 0), -1);
    EXPECT_EQ(get_info(2, 0), 0) << "the copy runs; only its name is wrong";
    terminate();
}

// The build number follows the copy's own file name wherever the copy lies: in a
// folder whose name the system's code page cannot spell, under a path longer
// than MAX_PATH, under the canonical name in any case, and never under another
// name.
TEST(ChipsimDll, CopiesAnswerTheBuildNumberUnderTheCanonicalNameInAnyFolder)
{
    const std::wstring outside_code_page = L"\u0416\u65E5\\";
    std::wstring long_path = L"long\\";
    while (program_folder().size() + long_path.size() <= MAX_PATH + 40)
        long_path += L"folder_of_a_long_path\\";
    const std::pair<std::wstring, int> cases[] = {
        {outside_code_page + L"chipsim.dll", 51},
        {outside_code_page + L"ChipSim.DLL", 51},
        {outside_code_page + L"chipsim\u65E5.dll", -1},
        {long_path + L"chipsim.dll", 51},
        {long_path + L"\u0416\u65E5.dll", -1},
    };
    for (const auto& [relative, build] : cases) {
        SCOPED_TRACE(testing::Message() << relative);
        loaded_copy copy(relative);
        ASSERT_NE(copy.module, nullptr);
        ASSERT_NE(copy.module, GetModuleHandleA(CHIPSIM_DLL_NAME)) << "the copy must answer for itself";
        auto initialize = copy.get<initialize_fn>("Hw_Initialize");
        auto get_info = copy.get<get_info_fn>("Hw_GetInfo");
        auto terminate = copy.get<terminate_fn>("Hw_Terminate");
        ASSERT_TRUE(initialize && get_info && terminate);
        ASSERT_EQ(initialize(48000, 0, quiet), 0);
        EXPECT_EQ(get_info(0, 0), build);
        terminate();
    }
}

TEST(ChipsimDll, LoadInitialiseRenderUnloadCycles)
{
    // A sine on FM voice 0, written through the ports, must sound in every cycle;
    // every other cycle unloads the DLL with the chip still running.
    // Algorithm 1: operator 1 a full-scale sine, operator 2 silent, no filter.
    std::vector<uint8_t> tone = {0x81, 0x01, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x10,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    tone.resize(tone.size() + 16, 0x00);
    for (int cycle = 0; cycle < 12; ++cycle) {
        // Another file name, so that the loader maps a module of its own instead
        // of counting one more use of the one this program imports.
        loaded_copy copy(L"cycle\\chipsim_cycle.dll");
        ASSERT_NE(copy.module, nullptr) << "cycle " << cycle;
        ASSERT_NE(copy.module, GetModuleHandleA(CHIPSIM_DLL_NAME));
        auto initialize = copy.get<initialize_fn>("Hw_Initialize");
        auto terminate = copy.get<terminate_fn>("Hw_Terminate");
        auto generate = copy.get<generate_fn>("Hw_Generate");
        auto write = copy.get<write_reg_fn>("Hw_WriteReg");
        auto read = copy.get<read_reg_fn>("Hw_ReadReg");
        ASSERT_TRUE(initialize && terminate && generate && write && read);
        EXPECT_EQ(read(0), 0xFF) << "a fresh load is uninitialised";
        ASSERT_EQ(initialize(44100, 0, quiet), 0) << "cycle " << cycle;

        auto voice = [&](uint8_t reg, uint8_t value) {
            write(3, static_cast<uint8_t>(reg | 0x80));
            write(3, static_cast<uint8_t>(value | 0x80));
        };
        auto control = [&](uint8_t reg, uint8_t value) {
            write(1, reg);
            write(2, value);
        };
        // The tone at 0x10000 in RAM through a burst memory block.
        const uint32_t address = 0x10000, n = static_cast<uint32_t>(tone.size());
        for (uint8_t b : {uint8_t(address & 0x7F), uint8_t((address >> 7) & 0x7F), uint8_t((address >> 14) & 7),
                          uint8_t(n & 0x7F), uint8_t((n >> 7) & 0x7F)})
            write(3, b);
        for (uint8_t b : tone)
            write(3, b);
        control(24, 0x7C);
        control(25, 0x7C);
        control(26, 0x7C); // FM level 31
        voice(11, 0x40);
        voice(12, 0x7C);
        voice(114, 0x40);
        voice(115, 0x7C);
        voice(0, 0x00);
        voice(1, (address >> 15) & 3);
        voice(2, (address >> 8) & 0x7F);
        voice(3, (address >> 1) & 0x7F);
        voice(6, 0x7C);
        voice(7, (5 << 3) | (512 >> 7));
        voice(8, 512 & 0x7F);
        voice(10, 0x40);

        std::vector<int16_t> left(4410), right(4410);
        generate(left.data(), right.data(), 4410);
        int peak = 0;
        for (int16_t s : left)
            peak = std::max(peak, static_cast<int>(s < 0 ? -s : s));
        EXPECT_GT(peak, 1000) << "cycle " << cycle;
        if (cycle % 2 == 0)
            terminate();
    }
}
