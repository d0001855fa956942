// Saving never destroys the previous file and reports a cut-off write (a full
// disk is a file size limit in a child process), and keeps what the file
// system holds: links, mode, ownership, hard links, and a writable file in a
// folder the user cannot write to is saved in place. Reading takes exactly the
// whole file.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The ordinary user and group the tests drop to, and a group that user is
// also a member of.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kOtherGroup = 100;

// In a child process: becomes the ordinary user (the superuser writes
// anywhere); false if that fails.
bool BecomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    const gid_t groups[] = {kUserGroup, kOtherGroup};
    return ::setgroups(2, groups) == 0 && ::setgid(kUserGroup) == 0 && ::setuid(kUser) == 0;
}

// In a child process: writes beyond 64 KiB fail as they would on a full disk.
void FillTheDiskAt64KiB()
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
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

// What the file system holds about a file besides its bytes.
struct FileFacts {
    mode_t mode;
    uid_t owner;
    gid_t group;
    nlink_t links;
    ino_t inode;
};

FileFacts Facts(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_mode, info.st_uid, info.st_gid, info.st_nlink, info.st_ino};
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
        EXPECT_TRUE(SaveAsUserAnswers(oldPath, false, kErrCannotSave));
        EXPECT_EQ(ReadFile(oldPath), old);
        EXPECT_EQ(Listing(target.File("out")), std::vector<std::string>{"clip.kvx"});
    }

    // Whether a save to path in a child process as an ordinary user, with a
    // full disk when asked, answers `expected`.
    bool SaveAsUserAnswers(const std::string& path, bool fullDisk, int expected)
    {
        return InChild([&] {
            if (!BecomeOrdinaryUser())
                return 2;
            if (fullDisk)
                FillTheDiskAt64KiB();
            return app.SaveKvelFile(3, path.c_str()) == expected ? 0 : 1;
        }) == 0;
    }

    // Makes out/ a folder the ordinary user may not write, holding the old file
    // as the user's own.
    void MakeTheFolderReadOnlyForTheUser()
    {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(oldPath.c_str(), kUser, kUserGroup), 0);
        }
        std::filesystem::permissions(target.File("out"), std::filesystem::perms(0555));
        std::filesystem::permissions(target.Path(), std::filesystem::perms::all);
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
        FillTheDiskAt64KiB();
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

// The user's own file in a folder he may not write is saved in place, as a
// plain write would; a new file cannot be made there.
TEST_F(SaveFailureTest, AWritableFileInAReadOnlyFolderIsSavedInPlace)
{
    MakeTheFolderReadOnlyForTheUser();
    const FileFacts before = Facts(oldPath);
    // A full disk fails before any old byte changes.
    EXPECT_TRUE(SaveAsUserAnswers(oldPath, true, kErrCannotSave));
    EXPECT_EQ(ReadFile(oldPath), old);
    EXPECT_TRUE(SaveAsUserAnswers(oldPath, false, expectedLength));
    EXPECT_EQ(ReadFile(oldPath).size(), size_t(expectedLength));
    const FileFacts after = Facts(oldPath);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_TRUE(SaveAsUserAnswers(target.File("out/new.kvx"), false, kErrCannotSave));
    EXPECT_EQ(Listing(target.File("out")), std::vector<std::string>{"clip.kvx"});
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

// How the file saved over is reached and what it holds.
enum class Over {
    File,          // a plain 0644 file
    LinkChain,     // through two relative symbolic links in another folder
    DanglingLink,  // a symbolic link to a file not there yet
    PrivateFile,   // mode 0600
    TwoNames,      // a second hard link beside it
    OtherOwner,    // a file of the ordinary user's, group 100, mode 0640, saved by the superuser
    UsersGroup,    // the user's own file of his second group, mode 0640
    ReadOnlyFolder,  // the user's own file, 0600, in a folder the user may not write
    StickyFolder,    // another's file the user may write, 0666, where only its owner may replace it
};

struct KeepCase {
    const char* name;
    Over over;
    bool asUser;     // the save runs as the ordinary user
    bool fullDisk;   // writes beyond 64 KiB fail
    size_t newLength;
    bool saved;      // what the save answers
    bool sameFile;   // the file afterwards is the old one (written in place, or not at all)
};

// One case's files: out/clip.kvx, saved over, and the links to it in links/,
// in a fresh folder the ordinary user may enter.
class SaveScene {
public:
    explicit SaveScene(Over over)
    {
        std::filesystem::permissions(m_folder.Path(), std::filesystem::perms(0755));
        for (const char* sub : {"out", "links"}) {
            std::filesystem::create_directory(m_folder.File(sub));
            std::filesystem::permissions(m_folder.File(sub), std::filesystem::perms(0777));
        }
        m_path = Arrange(over);
    }

    const Bytes old = Bytes(1000, 0x5A);
    // The path the save is given and the file it reaches.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name = "out/clip.kvx") const { return m_folder.File(name); }

    // Every name in the two folders, with the targets of links.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const std::string sub : {"out", "links"})
            for (const std::string& name : Listing(m_folder.File(sub))) {
                const std::filesystem::path path = m_folder.File(sub + "/" + name);
                const bool link = std::filesystem::is_symlink(path);
                names.push_back(sub + "/" + name + (link ? " -> " + std::filesystem::read_symlink(path).string() : ""));
            }
        return names;
    }

private:
    std::string Arrange(Over over)
    {
        const std::string file = File();
        if (over == Over::DanglingLink) {
            std::filesystem::create_symlink("../out/clip.kvx", File("links/b.kvx"));
            return File("links/b.kvx");
        }
        m_folder.Write("out/clip.kvx", old);
        ::chmod(file.c_str(), 0644);
        switch (over) {
        case Over::LinkChain:
            std::filesystem::create_symlink("a.kvx", File("links/b.kvx"));
            std::filesystem::create_symlink("../out/clip.kvx", File("links/a.kvx"));
            return File("links/b.kvx");
        case Over::PrivateFile:
            ::chmod(file.c_str(), 0600);
            break;
        case Over::TwoNames:
            std::filesystem::create_hard_link(file, File("out/other.kvx"));
            break;
        case Over::OtherOwner:
        case Over::UsersGroup:
            EXPECT_EQ(::chown(file.c_str(), kUser, kOtherGroup), 0);
            ::chmod(file.c_str(), 0640);
            break;
        case Over::ReadOnlyFolder:
            EXPECT_EQ(::chown(file.c_str(), kUser, kUserGroup), 0);
            ::chmod(file.c_str(), 0600);
            std::filesystem::permissions(File("out"), std::filesystem::perms(0555));
            break;
        case Over::StickyFolder:
            ::chmod(file.c_str(), 0666);
            std::filesystem::permissions(File("out"), std::filesystem::perms(01777));
            break;
        default:
            break;
        }
        return file;
    }

    TempFolder m_folder;
    std::string m_path;
};

// Each case saves in a child process (as the ordinary user, or with a full
// disk, where it says so) and checks the bytes under every name, the mode,
// owner, group and link count, and that no name was added, lost or changed.
TEST(SaveKeepsTheFileTest, BytesModeOwnershipAndLinksAfterASave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the cases set owners and drop to an ordinary user";
    const KeepCase cases[] = {
        {"plain file", Over::File, false, false, 3000, true, false},
        {"through a chain of links", Over::LinkChain, false, false, 3000, true, false},
        {"through a link to a new file", Over::DanglingLink, false, false, 3000, true, false},
        {"a private file", Over::PrivateFile, false, false, 3000, true, false},
        {"a file of two names, shorter", Over::TwoNames, false, false, 300, true, true},
        {"a file of two names, longer", Over::TwoNames, false, false, 3000, true, true},
        {"another user's file", Over::OtherOwner, false, false, 3000, true, false},
        {"the user's file of his other group", Over::UsersGroup, true, false, 3000, true, false},
        {"a read-only folder", Over::ReadOnlyFolder, true, false, 3000, true, true},
        {"a folder that refuses the rename", Over::StickyFolder, true, false, 3000, true, true},
        {"a full disk", Over::File, false, true, 200000, false, true},
        {"a full disk through links", Over::LinkChain, false, true, 200000, false, true},
        {"a full disk, two names", Over::TwoNames, false, true, 200000, false, true},
        {"a full disk, read-only folder", Over::ReadOnlyFolder, true, true, 200000, false, true},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveScene scene(c.over);
        const std::string file = scene.File();
        const bool existed = std::filesystem::exists(file);
        const FileFacts before = existed ? Facts(file) : FileFacts{};
        const std::vector<std::string> names = scene.Names();
        Bytes bytes(c.newLength);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 13 + 1);

        const int code = InChild([&] {
            ::umask(022);
            if (c.asUser && !BecomeOrdinaryUser())
                return 2;
            if (c.fullDisk)
                FillTheDiskAt64KiB();
            uint32_t count = 99;
            const bool saved = WriteWholeFile(scene.Path().c_str(), bytes.data(), uint32_t(bytes.size()), &count);
            return saved == c.saved && count == (saved ? bytes.size() : 0) ? 0 : 1;
        });
        EXPECT_EQ(code, 0);

        const Bytes& expected = c.saved ? bytes : scene.old;
        EXPECT_EQ(ReadFile(file), expected);
        EXPECT_EQ(ReadFile(scene.Path()), expected);
        if (c.over == Over::TwoNames) {
            EXPECT_EQ(ReadFile(scene.File("out/other.kvx")), expected);
        }
        EXPECT_EQ(scene.Names(),
                  existed ? names : (std::vector<std::string>{"out/clip.kvx", "links/b.kvx -> ../out/clip.kvx"}));
        const FileFacts after = Facts(file);
        if (!existed) {
            EXPECT_EQ(after.mode & 07777, 0644u);
            continue;
        }
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.links, before.links);
        if (c.sameFile) {
            EXPECT_EQ(after.inode, before.inode);
        }
    }
}

// A new file takes the process's mask, read without being set.
TEST(WholeFileTest, ANewFileTakesTheProcesssMask)
{
    TempFolder folder;
    const uint8_t bytes[3] = {7, 8, 9};
    const std::pair<mode_t, mode_t> masks[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}};
    for (const auto& [mask, mode] : masks) {
        const std::string path = folder.File("new" + std::to_string(mask));
        const mode_t previous = ::umask(mask);
        EXPECT_TRUE(WriteWholeFile(path.c_str(), bytes, 3, nullptr));
        EXPECT_EQ(::umask(previous), mask);
        EXPECT_EQ(Facts(path).mode & 07777, mode) << std::oct << mask;
        EXPECT_EQ(ReadFile(path), (Bytes{7, 8, 9}));
    }
}

// A loop of links is refused, and the links stay.
TEST(WholeFileTest, ALoopOfLinksIsNotSaved)
{
    TempFolder folder;
    std::filesystem::create_symlink("a.kvx", folder.File("b.kvx"));
    std::filesystem::create_symlink("b.kvx", folder.File("a.kvx"));
    const uint8_t bytes[3] = {7, 8, 9};
    EXPECT_FALSE(WriteWholeFile(folder.File("a.kvx").c_str(), bytes, 3, nullptr));
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"a.kvx", "b.kvx"}));
    EXPECT_EQ(std::filesystem::read_symlink(folder.File("a.kvx")), "b.kvx");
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
