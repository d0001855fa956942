// Saving never destroys the previous file and reports a cut-off write: a full
// disk (a file size limit in a child process) and a folder the user cannot
// write to. Reading takes exactly the whole file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/error_codes.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/whole_file.h"

namespace {

using apptest::ReadFile;
using apptest::TempFolder;
using Bytes = std::vector<uint8_t>;

// Runs body in a child process and answers its exit code (-1 if it died).
template <typename Body>
int InChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names in the folder.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 10 s at 48 kHz for VR-4: about 240 KB of ADPCM.
        testimg::WavLayout wav;
        wav.rate = 48000;
        wav.data.resize(2 * 480000);
        for (size_t i = 0; i < wav.data.size(); ++i)
            wav.data[i] = uint8_t(i * 7);
        ASSERT_EQ(app.OpenAudioFile(source.Write("in.wav", testimg::MakeWav(wav)).c_str()), 0);
        std::filesystem::create_directory(target.File("out"));
        old = Bytes(1000, 0x5A);
        oldPath = target.Write("out/clip.kvx", old);
        expectedLength = app.EstimateFileSize(3);
        ASSERT_GT(expectedLength, 200000);
    }

    // Saves over the old file in a child process as an ordinary user (the
    // superuser writes anywhere): the save fails with its code and the folder
    // holds the old file alone, unchanged.
    void ExpectSaveAsUserFailsAndKeepsTheOldFile()
    {
        const int code = InChild([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 2;
            return app.SaveKvelFile(3, oldPath.c_str()) == kErrCannotSave ? 0 : 1;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadFile(oldPath), old);
        EXPECT_EQ(Listing(target.File("out")), std::vector<std::string>{"clip.kvx"});
    }

    TempFolder source, target;
    CTVKApp app;
    Bytes old;
    std::string oldPath;
    int expectedLength = 0;
};

TEST_F(SaveFailureTest, AFullDiskReportsCannotSaveAndKeepsTheOldFile)
{
    // Writes beyond 64 KiB fail as they would on a full disk.
    const int code = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return app.SaveKvelFile(3, oldPath.c_str()) == kErrCannotSave ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(oldPath), old);
    EXPECT_EQ(Listing(target.File("out")), std::vector<std::string>{"clip.kvx"});
    // With room, the same save replaces the file.
    EXPECT_EQ(app.SaveKvelFile(3, oldPath.c_str()), expectedLength);
    EXPECT_EQ(ReadFile(oldPath).size(), size_t(expectedLength));
    EXPECT_EQ(Listing(target.File("out")), std::vector<std::string>{"clip.kvx"});
}

TEST_F(SaveFailureTest, AReadOnlyFolderReportsCannotSaveAndKeepsTheOldFile)
{
    std::filesystem::permissions(target.File("out"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::group_exec |
                                                         std::filesystem::perms::others_read |
                                                         std::filesystem::perms::others_exec);
    std::filesystem::permissions(target.Path(), std::filesystem::perms::all);
    std::filesystem::permissions(oldPath, std::filesystem::perms::all);
    ExpectSaveAsUserFailsAndKeepsTheOldFile();
    std::filesystem::permissions(target.File("out"), std::filesystem::perms::owner_all);
}

TEST_F(SaveFailureTest, AFileTheUserMayNotWriteIsKept)
{
    // The folder lets anyone make files, the old file is read-only: writing it
    // in place fails, so replacing it must fail too.
    std::filesystem::permissions(target.File("out"), std::filesystem::perms::all);
    std::filesystem::permissions(target.Path(), std::filesystem::perms::all);
    std::filesystem::permissions(oldPath, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
    ExpectSaveAsUserFailsAndKeepsTheOldFile();
}

TEST_F(SaveFailureTest, ANameNearTheSystemsLimitIsSaved)
{
    // 251 characters of the 255 a name may have: the temporary file beside it
    // must not need a longer one.
    const std::string name = std::string(247, 'n') + ".kvx";
    const std::string path = target.File("out/" + name);
    EXPECT_EQ(app.SaveKvelFile(3, path.c_str()), expectedLength);
    EXPECT_EQ(ReadFile(path).size(), size_t(expectedLength));
    EXPECT_EQ(Listing(target.File("out")), (std::vector<std::string>{"clip.kvx", name}));
}

TEST(WholeFileTest, ReadTakesExactlyTheWholeFile)
{
    TempFolder folder;
    const std::string path = folder.Write("f.bin", Bytes{1, 2, 3, 4});
    uint8_t buffer[8] = {};
    uint32_t count = 99;
    EXPECT_TRUE(ReadWholeFile(path.c_str(), buffer, 4, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[3], 4);
    // A file that comes back short is a failure.
    EXPECT_FALSE(ReadWholeFile(path.c_str(), buffer, 8, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(ReadWholeFile(path.c_str(), nullptr, 4, nullptr));
    EXPECT_FALSE(ReadWholeFile("", buffer, 4, nullptr));
    EXPECT_FALSE(ReadWholeFile(folder.File("none").c_str(), buffer, 4, nullptr));
    EXPECT_EQ(GetFileLength(path.c_str()), 4);
    EXPECT_EQ(GetFileLength(folder.File("none").c_str()), 0);
    EXPECT_EQ(GetFileLength(folder.Path().c_str()), 0);
    EXPECT_EQ(GetFileLength(""), -1);
    EXPECT_EQ(GetFileLength(nullptr), -1);
}

TEST(WholeFileTest, WriteReplacesTheFileWithOrdinaryPermissions)
{
    TempFolder folder;
    const std::string path = folder.Write("f.bin", Bytes(50, 9));
    const uint8_t bytes[3] = {7, 8, 9};
    uint32_t count = 0;
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(WriteWholeFile(path.c_str(), bytes, 3, &count));
    ::umask(mask);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ReadFile(path), (Bytes{7, 8, 9}));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    EXPECT_FALSE(WriteWholeFile("", bytes, 3, nullptr));
    EXPECT_FALSE(WriteWholeFile(path.c_str(), nullptr, 3, nullptr));
}

}  // namespace
