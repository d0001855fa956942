// The single-instance protocol between two processes: the lock held for the
// first process's life, the socket it answers on only once its window is
// marked, and what a later process sees before, during and after.
#include "tvk/app/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/app/app_test_support.h"

namespace {

// A first copy in a child process, driven over two pipes: it takes the lock,
// then on 'S' starts listening, reporting each raise request with 'R', and on
// 'Q' ends.
class FirstCopy {
public:
    explicit FirstCopy(const std::string& folder)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_fromChild) != 0)
            ADD_FAILURE() << "no pipes";
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(Run(folder));
        ::close(m_toChild[0]);
        ::close(m_fromChild[1]);
    }
    ~FirstCopy()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_toChild[1]);
        ::close(m_fromChild[0]);
    }
    void Send(char c) { ASSERT_EQ(::write(m_toChild[1], &c, 1), 1); }
    char Receive()
    {
        char c = 0;
        return ::read(m_fromChild[0], &c, 1) == 1 ? c : 0;
    }
    // Ends the child as a crash would, leaving its socket file behind.
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    int Quit()
    {
        Send('Q');
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int Run(const std::string& folder)
    {
        ::close(m_toChild[1]);
        ::close(m_fromChild[0]);
        const int out = m_fromChild[1];
        CSingleInstance instance(folder, "TVKAPPINSTANCE");
        const char locked = instance.Acquire() ? 'L' : 'N';
        if (::write(out, &locked, 1) != 1)
            return 3;
        for (char c; ::read(m_toChild[0], &c, 1) == 1;) {
            if (c == 'Q')
                return 0;
            if (c == 'S') {
                const bool listening = instance.Listen([out] {
                    const char r = 'R';
                    (void)!::write(out, &r, 1);
                });
                const char answer = listening ? 'A' : 'F';
                if (::write(out, &answer, 1) != 1)
                    return 3;
            }
        }
        return 2;
    }

    int m_toChild[2] = {-1, -1};
    int m_fromChild[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST(SingleInstanceTest, ALaterProcessReachesTheFirstOnlyOnceItsWindowIsMarked)
{
    apptest::TempFolder folder;
    FirstCopy first(folder.Path());
    ASSERT_EQ(first.Receive(), 'L');

    CSingleInstance later(folder.Path(), "TVKAPPINSTANCE");
    EXPECT_FALSE(later.Acquire());
    // Still starting: nobody listens, the later copy gives up.
    EXPECT_FALSE(later.AskRunningToRaise());

    first.Send('S');
    ASSERT_EQ(first.Receive(), 'A');
    EXPECT_TRUE(later.AskRunningToRaise());
    EXPECT_EQ(first.Receive(), 'R');
    EXPECT_TRUE(later.AskRunningToRaise());
    EXPECT_EQ(first.Receive(), 'R');
    EXPECT_FALSE(later.Acquire());

    // The lock goes with the process.
    EXPECT_EQ(first.Quit(), 0);
    EXPECT_FALSE(std::filesystem::exists(later.SocketPath()));
    EXPECT_FALSE(later.AskRunningToRaise());
    EXPECT_TRUE(later.Acquire());
}

TEST(SingleInstanceTest, ACrashedFirstProcessLeavesNothingInTheWay)
{
    apptest::TempFolder folder;
    CSingleInstance next(folder.Path(), "TVKAPPINSTANCE");
    {
        FirstCopy first(folder.Path());
        ASSERT_EQ(first.Receive(), 'L');
        first.Send('S');
        ASSERT_EQ(first.Receive(), 'A');
        first.Kill();
    }
    ASSERT_TRUE(std::filesystem::exists(next.SocketPath()));   // left behind
    EXPECT_FALSE(next.AskRunningToRaise());
    ASSERT_TRUE(next.Acquire());
    int raised = 0;
    ASSERT_TRUE(next.Listen([&raised] { ++raised; }));
    CSingleInstance third(folder.Path(), "TVKAPPINSTANCE");
    EXPECT_FALSE(third.Acquire());
    EXPECT_TRUE(third.AskRunningToRaise());
    next.StopListening();
    EXPECT_EQ(raised, 1);
}

TEST(SingleInstanceTest, AnUnusableFolderCountsAsAnotherCopyRunning)
{
    CSingleInstance instance("/nonexistent-folder-for-tvk", "TVKAPPINSTANCE");
    EXPECT_FALSE(instance.Acquire());
    EXPECT_FALSE(instance.AskRunningToRaise());
    EXPECT_FALSE(instance.Listen([] {}));
}

}  // namespace
