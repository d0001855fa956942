// The program itself, started as a user or the desktop starts it, on the
// test's display: a file named on the command line is taken without a word,
// and the sample-type sheet is found among the program's data both in the
// build tree and in an installation under another prefix. The desktop's
// opener is a stand-in that writes down what it was asked to open.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame_e2e/program_process.h"
#include "tvk/app/frame_panes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kSheetName[] = "TVK_SampleTypeSpecSheet.pdf";

using process::Output;
using process::Quoted;
using process::ReadText;
using process::WaitFor;

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tvkrunXXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_folder = name;
        // The desktop's opener, first on the program's PATH.
        fs::create_directories(m_folder / "bin");
        std::ofstream(m_folder / "bin/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << Quoted(Opened())
                                                << "\n";
        fs::permissions(m_folder / "bin/xdg-open", fs::perms::owner_all);
    }
    void TearDown() override
    {
        Stop();
        fs::remove_all(m_folder);
    }

    std::string Opened() const { return (m_folder / "opened.txt").string(); }
    std::string Stderr() const { return ReadText(m_folder / "stderr.txt"); }

    // Starts `program` with `args`, in a runtime and settings folder of its own.
    void Start(const std::string& program, const std::vector<std::string>& args = {})
    {
        const fs::path runtime = m_folder / "runtime";
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        fs::create_directories(m_folder / "config");
        const std::string path = (m_folder / "bin").string() + ":" + (getenv("PATH") ? getenv("PATH") : "");
        m_pid = process::Spawn({program,
                                args,
                                {{"XDG_RUNTIME_DIR", runtime.string()},
                                 {"XDG_CONFIG_HOME", (m_folder / "config").string()},
                                 {"TONEBRIDGE_OUTPUT", "null"},
                                 {"PATH", path}},
                                (m_folder / "stderr.txt").string()});
        ASSERT_GT(m_pid, 0);
    }

    // The program's main window once it is on the display; empty if it never comes.
    std::string MainWindow()
    {
        std::string window;
        WaitFor([&] {
            int status;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            // The search ignores case: the toolkit's hidden "tvk" leader
            // window matches too, and only the frame takes the focus.
            std::istringstream ids(Output(std::string(TVK_XDOTOOL) + " search --onlyvisible --pid " +
                                          std::to_string(m_pid) + " --name '^TVK' 2>/dev/null"));
            for (std::string id; std::getline(ids, id);)
                if (Output(std::string(TVK_XDOTOOL) + " getwindowname " + id).rfind("TVK", 0) == 0)
                    window = id;
            return !window.empty();
        });
        return window;
    }

    bool Running()
    {
        int status;
        return m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == 0;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // Help > Sample Type Spec Sheet... from the keyboard; the path the
    // desktop was asked to open. A program still busy starting (under a
    // sanitizer) may miss the keys: they are typed again until it answers.
    std::string OpenSheetFromTheMenu(const std::string& window)
    {
        const std::string xdotool = TVK_XDOTOOL;
        std::string opened;
        for (int attempt = 0; attempt < 8 && opened.empty(); ++attempt) {
            Output(xdotool + " windowfocus --sync " + window);
            std::this_thread::sleep_for(300ms);
            Output(xdotool + " key alt+h");
            std::this_thread::sleep_for(500ms);
            Output(xdotool + " key s");
            WaitFor(
                [&] {
                    opened = ReadText(Opened());
                    return !opened.empty();
                },
                3s);
            if (opened.empty())
                Output(xdotool + " key Escape Escape");
        }
        while (!opened.empty() && opened.back() == '\n')
            opened.pop_back();
        return opened;
    }

    fs::path m_folder;
    pid_t m_pid = -1;
};

// The desktop entry starts the program with the file it was given (%f).
TEST_F(ProgramRun, AFileOnTheCommandLineIsTakenQuietly)
{
    const std::string clip = (m_folder / "take.wav").string();
    std::ofstream(clip) << "RIFF";
    for (const std::vector<std::string>& args : {std::vector<std::string>{clip},
                                                 std::vector<std::string>{(m_folder / "missing.wav").string()}}) {
        Start(TVK_PROGRAM_FILE, args);
        const std::string window = MainWindow();
        ASSERT_FALSE(window.empty()) << "no main window; stderr:\n" << Stderr();
        EXPECT_TRUE(Running());
        // Started without a clip: the title names no file. The window is the
        // main window (a message box would be titled "TVK" too), as large as
        // the display's height makes it.
        EXPECT_EQ(Output(std::string(TVK_XDOTOOL) + " getwindowname " + window), "TVK");
        std::istringstream display(Output(std::string(TVK_XDOTOOL) + " getdisplaygeometry"));
        int displayWidth = 0;
        int displayHeight = 0;
        display >> displayWidth >> displayHeight;
        const FrameSize initial = InitialFrameSize(displayHeight);
        EXPECT_NE(Output(std::string(TVK_XDOTOOL) + " getwindowgeometry " + window)
                      .find(std::to_string(initial.width) + "x" + std::to_string(initial.height)),
                  std::string::npos);
        std::this_thread::sleep_for(300ms);
        const std::string printed = Stderr();
        EXPECT_EQ(printed.find("Unexpected parameter"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Usage"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("pixman"), std::string::npos) << printed;
        Stop();
    }
}

TEST_F(ProgramRun, SheetIsFoundInTheBuildTree)
{
    Start(TVK_PROGRAM_FILE);
    const std::string window = MainWindow();
    ASSERT_FALSE(window.empty()) << Stderr();
    EXPECT_EQ(OpenSheetFromTheMenu(window), fs::path(TVK_SPEC_SHEET_FILE).lexically_normal().string());
    EXPECT_TRUE(fs::is_regular_file(TVK_SPEC_SHEET_FILE));
}

// Installed under another prefix, the program looks in that prefix's
// share/tvk, and nothing of the sheet is left in bin/.
TEST_F(ProgramRun, SheetIsFoundInAnInstallation)
{
    const fs::path prefix = m_folder / "prefix";
    const std::string install = std::string(TVK_CMAKE) + " --install " + Quoted(TVK_BUILD_DIR) + " --prefix " +
                                Quoted(prefix.string()) + " > " + Quoted((m_folder / "install.txt").string()) + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << ReadText(m_folder / "install.txt");
    const fs::path sheet = prefix / "share/tvk" / kSheetName;
    ASSERT_TRUE(fs::is_regular_file(sheet)) << ReadText(m_folder / "install.txt");
    EXPECT_FALSE(fs::exists(prefix / "bin" / kSheetName));
    EXPECT_EQ(ReadText(sheet), ReadText(TVK_SPEC_SHEET_FILE));
    Start((prefix / "bin/tvk").string());
    const std::string window = MainWindow();
    ASSERT_FALSE(window.empty()) << Stderr();
    EXPECT_EQ(OpenSheetFromTheMenu(window), sheet.string());
}

}  // namespace
