// Saving in the program itself, started as its own process on an X display of
// the test's own and driven by keys through GTK's file chooser, as a user
// drives it: a save that crosses a file size limit set on the running program
// shows the program's failure message, and the program runs on with its clip,
// the old file whole and nothing left beside it; and the program run as an
// ordinary user saves over the superuser's writable file in a shared folder,
// which stays the superuser's with its mode.
//
// The display has no access control, so that a program run as another user
// may use it, and takes no connections but local ones.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "frame_e2e/program_fixture.h"
#include "frame_e2e/program_process.h"
#include "kvel/kvel_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::ReadBytes;
using process::Output;
using process::Quoted;
using process::WaitFor;

// The user and group the ordinary-user run takes.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;

// A file size limit below the saved clip's length.
constexpr rlim_t kFileSizeLimit = 65536;

std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ProgramSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tvksaveXXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_folder = name;
        fs::permissions(m_folder, fs::perms(0755));
        for (const char* sub : {"home", "runtime", "clips", "out"})
            fs::create_directories(m_folder / sub);
        fs::permissions(m_folder / "runtime", fs::perms(0700));
        fs::permissions(m_folder / "out", fs::perms(0777));
        // 8000 Hz, a rate every target takes: about 4000 bytes of KVEL a second.
        e2e::WriteToneWav(Clip().string(), 8000, 1, 24.0);
        StartDisplay();
    }

    void TearDown() override
    {
        StopProcess(m_pid);
        StopProcess(m_display);
        fs::remove_all(m_folder);
    }

    fs::path Clip() const { return m_folder / "clips/clip.wav"; }
    fs::path Out() const { return m_folder / "out/take.kvx"; }
    std::string Stderr() const { return process::ReadText(m_folder / "stderr.txt"); }

    // Xvfb on the first free display number, which it reports once it takes
    // connections.
    void StartDisplay()
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        m_display = process::Spawn({TVK_XVFB,
                                    {"-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"},
                                    {},
                                    (m_folder / "xvfb.txt").string()});
        ::close(ready[1]);
        char number[16] = {};
        size_t got = 0;
        for (ssize_t n; got < sizeof number - 1 && (n = ::read(ready[0], number + got, 1)) > 0 && number[got] != '\n';)
            got += size_t(n);
        ::close(ready[0]);
        ASSERT_GT(got, 0u) << process::ReadText(m_folder / "xvfb.txt");
        m_displayName = ":" + std::string(number, got);
    }

    // Starts the program on the test's display, with a home, settings and
    // runtime folder of its own, as the ordinary user where asked.
    void StartProgram(bool asOrdinaryUser)
    {
        process::Start start{TVK_PROGRAM_FILE,
                             {},
                             {{"DISPLAY", m_displayName},
                              {"HOME", (m_folder / "home").string()},
                              {"XDG_CONFIG_HOME", (m_folder / "home/config").string()},
                              {"XDG_DATA_HOME", (m_folder / "home/data").string()},
                              {"XDG_CACHE_HOME", (m_folder / "home/cache").string()},
                              {"XDG_RUNTIME_DIR", (m_folder / "runtime").string()},
                              {"GSETTINGS_BACKEND", "memory"},
                              {"NO_AT_BRIDGE", "1"},
                              {"TONEBRIDGE_OUTPUT", "null"}},
                             (m_folder / "stderr.txt").string()};
        if (asOrdinaryUser) {
            for (const char* sub : {"home", "runtime"})
                ASSERT_EQ(::chown((m_folder / sub).c_str(), kUser, kUserGroup), 0);
            start.user = kUser;
            start.group = kUserGroup;
        }
        m_pid = process::Spawn(start);
        ASSERT_GT(m_pid, 0);
        m_mainWindow = Window("^TVK$", 30s);
        ASSERT_FALSE(m_mainWindow.empty()) << "no main window; stderr:\n" << Stderr();
    }

    std::string Xdotool(const std::string& args) const
    {
        return Output("DISPLAY=" + m_displayName + " " + TVK_XDOTOOL + " " + args + " 2>/dev/null");
    }

    // A shown window of the program whose title is exactly `title` (a regular
    // expression of the search, anchored); empty when none comes within `limit`.
    std::string Window(const std::string& title, std::chrono::milliseconds limit = 10s)
    {
        std::string window;
        WaitFor(
            [&] {
                std::istringstream ids(Xdotool("search --onlyvisible --pid " + std::to_string(m_pid) + " --name " +
                                               Quoted(title)));
                for (std::string id; std::getline(ids, id);) {
                    if ("^" + Xdotool("getwindowname " + id) + "$" == title)
                        window = id;
                }
                return !window.empty() || !Running();
            },
            limit);
        return window;
    }

    std::string WindowTitle(const std::string& window) const { return Xdotool("getwindowname " + window); }

    bool Running()
    {
        int status;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = status;
            m_pid = -1;
        }
        return m_pid > 0;
    }

    // How the program ended, for a failure message.
    std::string HowItEnded() const
    {
        if (WIFSIGNALED(m_ended))
            return std::string("ended by signal ") + strsignal(WTERMSIG(m_ended));
        return "exited with " + std::to_string(WEXITSTATUS(m_ended));
    }

    static void StopProcess(pid_t& pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // Gives `window` the input focus and presses keys there.
    void Keys(const std::string& window, const std::string& keys)
    {
        Xdotool("windowfocus --sync " + window);
        std::this_thread::sleep_for(200ms);
        Xdotool("key --clearmodifiers " + keys);
    }

    // Waits for the chooser titled `title`, types `text` into the field that
    // `fieldKey` selects and presses Enter until the chooser goes. GTK takes a
    // moment after typing before Enter answers.
    bool TypeIntoChooser(const std::string& title, const std::string& fieldKey, const std::string& text)
    {
        const std::string chooser = Window("^" + title + "$");
        if (chooser.empty())
            return false;
        Keys(chooser, fieldKey);
        Xdotool("type --delay 15 " + Quoted(text));
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::this_thread::sleep_for(1s);
            if (Window("^" + title + "$", 0ms).empty())
                return true;
            Keys(chooser, "Return");
        }
        return Window("^" + title + "$", 0ms).empty();
    }

    // File > Open through GTK's chooser, the clip's path typed into its
    // location field; true once the main window names the clip.
    bool OpenClip()
    {
        Keys(m_mainWindow, "ctrl+o");
        if (!TypeIntoChooser("Open", "ctrl+l", Clip().string()))
            return false;
        return WaitFor([&] { return WindowTitle(m_mainWindow) == "TVK - clip.wav"; }, 10s);
    }

    // File > Save with no file saved yet: the chooser, the path typed into
    // its name box; true once the file is there.
    bool SaveAs(const fs::path& path)
    {
        Keys(m_mainWindow, "ctrl+s");
        if (!TypeIntoChooser("Save As", "ctrl+a", path.string()))
            return false;
        return WaitFor([&] { return fs::exists(path) && fs::file_size(path) > 0; }, 10s);
    }

    // Saves the clip once through the chooser and answers the file's length.
    uintmax_t FirstSave()
    {
        if (!OpenClip()) {
            ADD_FAILURE() << "the clip did not open; stderr:\n" << Stderr();
            return 0;
        }
        if (!SaveAs(Out())) {
            ADD_FAILURE() << "the first save did not write " << Out() << "; stderr:\n" << Stderr();
            return 0;
        }
        return fs::file_size(Out());
    }

    // Puts `bytes` as the old file under the saved name, as a new file of the
    // superuser's with `mode`.
    void PutOldFile(const std::vector<uint8_t>& bytes, mode_t mode)
    {
        fs::remove(Out());
        std::ofstream(Out(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
        ASSERT_EQ(::chown(Out().c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(Out().c_str(), mode), 0);
    }

    // Saves what the display shows of `window` under screenshots/.
    void Screenshot(const std::string& window, const std::string& name)
    {
        fs::create_directories(TVK_SCREENSHOT_DIR);
        const std::string path = std::string(TVK_SCREENSHOT_DIR) + "/" + name + ".png";
        Output("DISPLAY=" + m_displayName + " import -window " + window + " " + Quoted(path) + " 2>/dev/null");
        EXPECT_TRUE(fs::exists(path)) << path;
    }

    fs::path m_folder;
    pid_t m_display = -1;
    std::string m_displayName;
    pid_t m_pid = -1;
    int m_ended = 0;
    std::string m_mainWindow;
};

TEST_F(ProgramSave, ASaveOverAFileSizeLimitFailsAndTheProgramRunsOn)
{
    StartProgram(false);
    const uintmax_t length = FirstSave();
    ASSERT_GT(length, kFileSizeLimit);
    const std::vector<uint8_t> old(1000, 0x5A);
    PutOldFile(old, 0644);
    const struct stat before = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(Out().c_str(), &info), 0);
        return info;
    }();

    // The limit is set on the running program, as a shell's ulimit or
    // prlimit --fsize sets it.
    const rlimit limit{kFileSizeLimit, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(m_pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    Keys(m_mainWindow, "ctrl+s");
    // The program's message box, captioned with its name.
    const std::string box = Window("^TVK$");
    ASSERT_TRUE(Running()) << HowItEnded() << "; stderr:\n" << Stderr();
    ASSERT_FALSE(box.empty()) << "no message; stderr:\n" << Stderr();
    EXPECT_NE(box, m_mainWindow);
    Screenshot(box, "program_save_over_a_size_limit");
    EXPECT_EQ(ReadBytes(Out()), old);
    EXPECT_EQ(Listing(m_folder / "out"), std::vector<std::string>{"take.kvx"});
    struct stat after {};
    ASSERT_EQ(::stat(Out().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);

    // The box answered, the program still holds the clip: with the limit
    // lifted the same save writes it whole.
    Keys(box, "Return");
    EXPECT_TRUE(WaitFor([&] { return Window("^TVK$", 0ms).empty(); }, 10s));
    ASSERT_TRUE(Running()) << HowItEnded();
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(m_pid, RLIMIT_FSIZE, &none, nullptr), 0);
    Keys(m_mainWindow, "ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return fs::file_size(Out()) == length; }, 10s));
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(Out()), 0), "");
    EXPECT_EQ(Listing(m_folder / "out"), std::vector<std::string>{"take.kvx"});
    EXPECT_TRUE(Running());
}

// The user may write the superuser's 0666 file and may replace it in the 0777
// folder, but a replacement would be his: the save writes the file itself.
TEST_F(ProgramSave, AnOrdinaryUserSavesOverTheSuperusersFileInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the program is run as another user";
    fs::permissions(m_folder / "clips", fs::perms(0755));
    fs::permissions(Clip(), fs::perms(0644));
    StartProgram(true);
    const uintmax_t length = FirstSave();
    ASSERT_GT(length, 0u);
    struct stat first {};
    ASSERT_EQ(::stat(Out().c_str(), &first), 0);
    EXPECT_EQ(first.st_uid, kUser);

    PutOldFile(std::vector<uint8_t>(1000, 0x5A), 0666);
    struct stat before {};
    ASSERT_EQ(::stat(Out().c_str(), &before), 0);
    Keys(m_mainWindow, "ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return fs::file_size(Out()) == length; }, 10s));
    struct stat after {};
    ASSERT_EQ(::stat(Out().c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(Out()), 0), "");
    EXPECT_EQ(Listing(m_folder / "out"), std::vector<std::string>{"take.kvx"});
    EXPECT_TRUE(Window("^TVK$", 1s).empty()) << "a message was shown";
    EXPECT_TRUE(Running());
}

}  // namespace
