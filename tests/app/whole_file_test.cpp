// Saving never destroys the previous file and reports a cut-off write (a full
// disk is a file size limit in a child process, whose signal the save itself
// must keep from ending the process), and keeps what the file system holds:
// links, mode, ownership, hard links, and a writable file in a folder the user
// cannot write to, or another user's file, is saved in place. Only a regular
// file is opened for writing, and a name that another file or a link takes
// during the save is left alone. Reading takes exactly the whole file.
//
// The save's calls to fallocate and openat pass through this file (the test
// program is linked with --wrap for them): the reservation can answer as on a
// file system without it, and a hook can change the files just before an open.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/error_codes.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/whole_file.h"

// The seams. Both answer as the system does unless a test asks otherwise.
namespace seam {
// The errno fallocate answers with, without reserving; 0 for the real call.
int fallocateError = 0;
// Runs before every openat, with the name and flags it is given.
std::function<void(const char* name, int flags)> beforeOpen;
}  // namespace seam

extern "C" {
int __real_fallocate64(int fd, int mode, off_t offset, off_t length);
int __real_openat64(int folder, const char* name, int flags, ...);

int __wrap_fallocate64(int fd, int mode, off_t offset, off_t length)
{
    if (seam::fallocateError != 0) {
        errno = seam::fallocateError;
        return -1;
    }
    return __real_fallocate64(fd, mode, offset, length);
}

int __wrap_openat64(int folder, const char* name, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (seam::beforeOpen)
        seam::beforeOpen(name, flags);
    return __real_openat64(folder, name, flags, mode);
}
}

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
// The limit's signal has its default action, whatever the test was started
// with: it ends the process unless the save holds it back.
void FillTheDiskAt64KiB()
{
    ::signal(SIGXFSZ, SIG_DFL);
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
    SharedFolder,    // the superuser's 0666 file in a 0777 folder that is not sticky
    UsersOwnShared,  // the user's own 0644 file in that folder
    ForeignGroup,    // the user's own 0640 file of a group he is not in (the superuser's)
};

// How fallocate answers the in-place write's reservation.
enum class Reserve {
    Works,          // as the file system here does
    NotSupported,   // EOPNOTSUPP, as on a file system without it
};

struct KeepCase {
    const char* name;
    Over over;
    bool needsRoot;  // the case sets owners or drops to the ordinary user
    bool asUser;     // the save runs as the ordinary user
    bool fullDisk;   // writes beyond 64 KiB fail
    Reserve reserve;
    size_t newLength;
    bool saved;      // what the save answers
    bool sameFile;   // the file afterwards is the old one (written in place, or not at all), not a new one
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
        case Over::SharedFolder:
            EXPECT_EQ(::chown(file.c_str(), 0, 0), 0);
            ::chmod(file.c_str(), 0666);
            break;
        case Over::UsersOwnShared:
            EXPECT_EQ(::chown(file.c_str(), kUser, kUserGroup), 0);
            break;
        case Over::ForeignGroup:
            EXPECT_EQ(::chown(file.c_str(), kUser, 0), 0);
            ::chmod(file.c_str(), 0640);
            break;
        default:
            break;
        }
        return file;
    }

    TempFolder m_folder;
    std::string m_path;
};

// Each case saves in a child process (as the ordinary user, with a full disk,
// or with a reservation that the file system does not offer, where it says so)
// and checks the bytes under every name, the mode, owner, group, link count and
// whether the file is still the old one, and that no name was added, lost or
// changed. The cases that set owners or change the user run only as the
// superuser; the others run for every user.
TEST(SaveKeepsTheFileTest, BytesModeOwnershipAndLinksAfterASave)
{
    constexpr Reserve kWorks = Reserve::Works;
    constexpr Reserve kNoFallocate = Reserve::NotSupported;
    const KeepCase cases[] = {
        {"plain file", Over::File, false, false, false, kWorks, 3000, true, false},
        {"through a chain of links", Over::LinkChain, false, false, false, kWorks, 3000, true, false},
        {"through a link to a new file", Over::DanglingLink, false, false, false, kWorks, 3000, true, false},
        {"a private file", Over::PrivateFile, false, false, false, kWorks, 3000, true, false},
        {"a file of two names, shorter", Over::TwoNames, false, false, false, kWorks, 300, true, true},
        {"a file of two names, longer", Over::TwoNames, false, false, false, kWorks, 3000, true, true},
        {"two names, longer, no fallocate", Over::TwoNames, false, false, false, kNoFallocate, 3000, true, true},
        {"another user's file", Over::OtherOwner, true, false, false, kWorks, 3000, true, false},
        {"the user's file of his other group", Over::UsersGroup, true, true, false, kWorks, 3000, true, false},
        {"a read-only folder", Over::ReadOnlyFolder, true, true, false, kWorks, 3000, true, true},
        {"a folder that refuses the rename", Over::StickyFolder, true, true, false, kWorks, 3000, true, true},
        {"another user's file in a shared folder", Over::SharedFolder, true, true, false, kWorks, 3000, true, true},
        {"another user's file, shorter", Over::SharedFolder, true, true, false, kWorks, 300, true, true},
        {"another user's file, no fallocate", Over::SharedFolder, true, true, false, kNoFallocate, 3000, true, true},
        {"the user's own file in a shared folder", Over::UsersOwnShared, true, true, false, kWorks, 3000, true, false},
        {"the user's file of a group he is not in", Over::ForeignGroup, true, true, false, kWorks, 3000, true, true},
        {"a full disk", Over::File, false, false, true, kWorks, 200000, false, true},
        {"a full disk through links", Over::LinkChain, false, false, true, kWorks, 200000, false, true},
        {"a full disk, two names", Over::TwoNames, false, false, true, kWorks, 200000, false, true},
        {"a full disk, two names, no fallocate", Over::TwoNames, false, false, true, kNoFallocate, 200000, false, true},
        {"a full disk, read-only folder", Over::ReadOnlyFolder, true, true, true, kWorks, 200000, false, true},
        {"a full disk, another user's file", Over::SharedFolder, true, true, true, kWorks, 200000, false, true},
        {"a full disk, another user's file, no fallocate", Over::SharedFolder, true, true, true, kNoFallocate, 200000,
         false, true},
    };
    const bool root = ::geteuid() == 0;
    int run = 0;
    for (const KeepCase& c : cases) {
        if (c.needsRoot && !root)
            continue;
        ++run;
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
            if (c.reserve == Reserve::NotSupported)
                seam::fallocateError = EOPNOTSUPP;
            uint32_t count = 99;
            const bool saved = WriteWholeFile(scene.Path().c_str(), bytes.data(), uint32_t(bytes.size()), &count);
            if (!saved && errno != EFBIG)
                return 3;
            // The limit's signal is let through again, with none left waiting.
            sigset_t held, waiting;
            if (::pthread_sigmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGXFSZ) ||
                ::sigpending(&waiting) != 0 || sigismember(&waiting, SIGXFSZ))
                return 4;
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
        EXPECT_EQ(after.inode == before.inode, c.sameFile);
    }
    EXPECT_EQ(run, root ? int(std::size(cases)) : 11);
}

// What is not a regular file is not saved over and not opened for writing,
// and the save says why; nothing is made beside it.
TEST(WholeFileTest, OnlyARegularFileIsSavedOver)
{
    struct Case {
        const char* what;
        std::function<std::string(const TempFolder&)> arrange;   // the path saved to
        int error;
    };
    const Case cases[] = {
        {"a folder", [](const TempFolder& f) { std::filesystem::create_directory(f.File("dir.kvx")); return f.File("dir.kvx"); },
         EISDIR},
        {"a path ending in a slash", [](const TempFolder& f) { return f.File("dir.kvx/"); }, EISDIR},
        {"the null device", [](const TempFolder&) { return std::string("/dev/null"); }, EINVAL},
        {"a file in a missing folder", [](const TempFolder& f) { return f.File("missing/clip.kvx"); }, ENOENT},
        {"a name of 256 bytes", [](const TempFolder& f) { return f.File(std::string(252, 'n') + ".kvx"); },
         ENAMETOOLONG},
        {"a loop of links",
         [](const TempFolder& f) {
             std::filesystem::create_symlink("a.kvx", f.File("b.kvx"));
             std::filesystem::create_symlink("b.kvx", f.File("a.kvx"));
             return f.File("a.kvx");
         },
         ELOOP},
    };
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const uint8_t bytes[3] = {7, 8, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = c.arrange(folder);
        const std::vector<std::string> names = Listing(folder.Path());
        bool openedForWriting = false;
        seam::beforeOpen = [&](const char*, int flags) { openedForWriting |= (flags & O_ACCMODE) != O_RDONLY; };
        errno = 0;
        EXPECT_FALSE(WriteWholeFile(path.c_str(), bytes, 3, nullptr));
        EXPECT_EQ(errno, c.error);
        seam::beforeOpen = nullptr;
        EXPECT_FALSE(openedForWriting);
        EXPECT_EQ(Listing(folder.Path()), names);
    }
    struct stat after {};
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, null.st_rdev);
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder().Path()));
}

// A pipe with a reader waiting for a writer: the save refuses it without
// opening it, so the reader goes on waiting and, once the test opens and
// closes the pipe, has received nothing.
TEST(WholeFileTest, APipesReaderIsNotWokenAndReceivesNothing)
{
    TempFolder folder;
    const std::string fifo = folder.File("pipe.kvx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(report[0]);
        const int fd = ::open(fifo.c_str(), O_RDONLY);   // waits for a writer
        char opened = 'o';
        (void)!::write(report[1], &opened, 1);
        char buffer[16];
        ssize_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            total += n;
        const char received = char('0' + std::min<ssize_t>(total, 9));
        (void)!::write(report[1], &received, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    const uint8_t bytes[3] = {7, 8, 9};
    errno = 0;
    EXPECT_FALSE(WriteWholeFile(fifo.c_str(), bytes, 3, nullptr));
    EXPECT_EQ(errno, EINVAL);
    pollfd waiting{report[0], POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 500), 0) << "the reader was woken";
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ::close(writer);
    char answer[2] = {};
    size_t got = 0;
    for (ssize_t n; got < 2 && (n = ::read(report[0], answer + got, 2 - got)) > 0;)
        got += size_t(n);
    ::close(report[0]);
    ::waitpid(reader, nullptr, 0);
    EXPECT_EQ(std::string(answer, got), "o0");
    EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{"pipe.kvx"});
}

// Another process puts a link or another file under the file's name while the
// save runs: just before the save opens the file, or once the save has made its
// temporary file. The save then fails and writes neither the file the link
// leads to nor the one put there; the file moved away keeps its old bytes.
TEST(WholeFileTest, ANameTakenDuringTheSaveIsLeftAlone)
{
    enum class When { AtTheOpen, AtTheTemporaryFile };
    enum class What { LinkToATwoNamedFile, LinkToAPrivateFile, AnotherFile };
    struct Case {
        const char* what;
        When when;
        What put;
    };
    const Case cases[] = {
        {"a link to a file of two names, at the open", When::AtTheOpen, What::LinkToATwoNamedFile},
        {"a link to a private file, at the open", When::AtTheOpen, What::LinkToAPrivateFile},
        {"a link to a file of two names, after the checks", When::AtTheTemporaryFile, What::LinkToATwoNamedFile},
        {"another file, after the checks", When::AtTheTemporaryFile, What::AnotherFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::filesystem::create_directory(folder.File("out"));
        std::filesystem::create_directory(folder.File("other"));
        const Bytes old(1000, 0x5A);
        const Bytes theirs(500, 0xC3);
        const std::string file = folder.Write("out/clip.kvx", old);
        const std::string victim = folder.Write("other/victim.kvx", theirs);
        ::chmod(victim.c_str(), 0600);
        if (c.put == What::LinkToATwoNamedFile)
            std::filesystem::create_hard_link(victim, folder.File("other/victim2.kvx"));
        const FileFacts victimBefore = Facts(victim);

        bool swapped = false;
        seam::beforeOpen = [&](const char* name, int flags) {
            const bool temporary = (flags & O_CREAT) != 0;
            if (swapped || temporary != (c.when == When::AtTheTemporaryFile) ||
                (!temporary && std::string(name) != "clip.kvx"))
                return;
            swapped = true;
            std::filesystem::rename(file, folder.File("out/moved.kvx"));
            if (c.put == What::AnotherFile)
                folder.Write("out/clip.kvx", theirs);
            else
                std::filesystem::create_symlink("../other/victim.kvx", file);
        };
        Bytes bytes(3000, 0x11);
        errno = 0;
        EXPECT_FALSE(WriteWholeFile(file.c_str(), bytes.data(), uint32_t(bytes.size()), nullptr));
        const int error = errno;
        seam::beforeOpen = nullptr;
        ASSERT_TRUE(swapped);
        EXPECT_EQ(error, c.when == When::AtTheOpen ? ELOOP : EAGAIN);
        EXPECT_EQ(ReadFile(folder.File("out/moved.kvx")), old);
        EXPECT_EQ(ReadFile(victim), theirs);
        const FileFacts victimAfter = Facts(victim);
        EXPECT_EQ(victimAfter.mode, victimBefore.mode);
        EXPECT_EQ(victimAfter.links, victimBefore.links);
        EXPECT_EQ(ReadFile(file), theirs);
        EXPECT_EQ(std::filesystem::is_symlink(file), c.put != What::AnotherFile);
        EXPECT_EQ(Listing(folder.File("out")), (std::vector<std::string>{"clip.kvx", "moved.kvx"}));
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
    errno = 0;
    EXPECT_FALSE(WriteWholeFile(folder.File("a.kvx").c_str(), bytes, 3, nullptr));
    EXPECT_EQ(errno, ELOOP);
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
