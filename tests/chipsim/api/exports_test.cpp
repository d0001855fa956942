// The shared library as a host sees it: its export list, its build number, and
// copies of it loaded side by side.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "chipsim/core/chipsim.h"

namespace {

void quiet_callback() {}

// Lists the symbols a library defines for others by running nm and reading its output. If the pipe
// cannot be opened the set is empty, which fails the comparison with the expected names.
std::set<std::string> dynamic_symbols(const std::string& library)
{
    std::set<std::string> names;
    const std::string command = std::string(CHIPSIM_NM) + " -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A defined symbol prints as address, type letter and name; a line with fewer than three
        // fields is skipped.
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(exports, only_the_eight_functions_are_exported)
{
    const std::set<std::string> expected = {"Hw_Initialize", "Hw_Terminate", "Hw_GetInfo",    "Hw_Generate",
                                            "Hw_WriteReg",   "Hw_ReadReg",   "Hw_SetInfo",    "Hw_GenerateEx"};
    // Compares whole sets, so an extra export fails the test just as a missing one does.
    EXPECT_EQ(dynamic_symbols(CHIPSIM_LIBRARY_FILE), expected);
}

TEST(exports, build_number_is_read_from_the_library_file)
{
    EXPECT_EQ(Hw_GetInfo(0, 0), -1) << "uninitialised";
    ASSERT_EQ(Hw_Initialize(44100, 0, quiet_callback), 0);
    EXPECT_EQ(Hw_GetInfo(0, 0), 51);
    EXPECT_EQ(Hw_ReadReg(5), 0x71);
    int16_t l[100], r[100];
    Hw_Generate(l, r, 100);
    // No voice has been keyed, so the block is expected to end in silence.
    EXPECT_EQ(l[99], 0);
    Hw_Terminate();
    EXPECT_EQ(Hw_GetInfo(0, 0), -1);
}

// Per process, so that several builds can run these tests at the same time.
std::filesystem::path scratch()
{
    return std::filesystem::path(::testing::TempDir()) / ("chipsim_exports_test_" + std::to_string(getpid()));
}

// A copy of the library file, loaded on its own with its own chip.
class library_copy {
public:
    // Copying the file matters: dlopen on the same file would hand back the library already
    // loaded, with its state. A failed copy throws; a failed load leaves the pointers null, so
    // tests check loaded() before calling through them.
    explicit library_copy(const std::filesystem::path& path) : path_(path)
    {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(CHIPSIM_LIBRARY_FILE, path, std::filesystem::copy_options::overwrite_existing);
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            initialize = reinterpret_cast<decltype(&Hw_Initialize)>(dlsym(handle_, "Hw_Initialize"));
            terminate = reinterpret_cast<decltype(&Hw_Terminate)>(dlsym(handle_, "Hw_Terminate"));
            get_info = reinterpret_cast<decltype(&Hw_GetInfo)>(dlsym(handle_, "Hw_GetInfo"));
            read_reg = reinterpret_cast<decltype(&Hw_ReadReg)>(dlsym(handle_, "Hw_ReadReg"));
        }
    }
    ~library_copy()
    {
        // Unloads before deleting the file. The parent directory goes next, then scratch(), which
        // is a level higher for the copy under "elsewhere".
        unload();
        std::filesystem::remove(path_);
        std::error_code ignored;
        std::filesystem::remove(path_.parent_path(), ignored);   // only once empty
        std::filesystem::remove(scratch(), ignored);
    }
    void unload()
    {
        if (handle_)
            dlclose(handle_);
        // Clearing the handle makes a second call harmless, as when the destructor follows an
        // explicit unload. The function pointers keep their old values and must not be called
        // afterwards, though loaded() then answers false.
        handle_ = nullptr;
    }
    bool loaded() const { return handle_ && initialize && terminate && get_info && read_reg; }

    // Types come from the header's declarations, so a changed signature carries over to the calls
    // made through these pointers.
    decltype(&Hw_Initialize) initialize = nullptr;
    decltype(&Hw_Terminate) terminate = nullptr;
    decltype(&Hw_GetInfo) get_info = nullptr;
    decltype(&Hw_ReadReg) read_reg = nullptr;

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
};


TEST(exports, renamed_copy_has_no_build_number)
{
    library_copy copy(scratch() / "libchipsim_renamed.so");
    ASSERT_TRUE(copy.loaded()) << dlerror();
    ASSERT_EQ(copy.initialize(48000, 0, quiet_callback), 0);
    // The build number is refused although this chip is running; the file name is what differs
    // from the next test.
    EXPECT_EQ(copy.get_info(0, 0), -1);
    EXPECT_EQ(copy.get_info(2, 0), 0) << "the copy itself works";
    copy.terminate();
}

TEST(exports, copy_under_the_canonical_name_reads_its_own_record)
{
    // Only the directory differs here. The file name is the canonical one, and the build number is
    // found again.
    library_copy copy(scratch() / "elsewhere" / "libchipsim.so");
    ASSERT_TRUE(copy.loaded()) << dlerror();
    EXPECT_EQ(copy.read_reg(5), 0xFF) << "each copy has its own chip";
    ASSERT_EQ(copy.initialize(48000, 0, quiet_callback), 0);
    // Checked while the copy is running, so a chip shared between the two libraries would show up
    // here.
    EXPECT_EQ(Hw_ReadReg(5), 0xFF) << "the linked library's chip is not running";
    EXPECT_EQ(copy.get_info(0, 0), 51);
    copy.terminate();
}

TEST(exports, unloading_a_running_copy_terminates_it)
{
    // Under the leak checker, engines left behind by an unload without terminate
    // are reported.
    library_copy copy(scratch() / "libchipsim_unload.so");
    ASSERT_TRUE(copy.loaded()) << dlerror();
    ASSERT_EQ(copy.initialize(22050, 0, quiet_callback), 0);
    // Deliberately no terminate first: the unload itself has to stop the running chip.
    copy.unload();
}

} // namespace
