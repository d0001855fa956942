// Helpers for tests that run the program as a process of its own: the start
// of a program with its environment (as another user where asked), a
// command's printed output, a path quoted for the shell, a wait with a bound,
// and a file read whole as text.
#pragma once

#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace process {

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a command prints, without its trailing newline.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

inline std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Whether `done` holds within `limit`, asked every 50 ms.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// How a program is started: its arguments, the variables set for it, where its
// error output goes, and the user and group it runs as (unchanged where -1).
struct Start {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string errorOutput = "/dev/null";
    uid_t user = uid_t(-1);
    gid_t group = gid_t(-1);
};

// Starts the program in a child process; its id, or -1. Its standard output
// goes nowhere.
inline pid_t Spawn(const Start& start)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    std::freopen("/dev/null", "w", stdout);
    std::freopen(start.errorOutput.c_str(), "w", stderr);
    // A file size limit's signal ends the program, as when a desktop starts
    // it, whatever the test was started with.
    ::signal(SIGXFSZ, SIG_DFL);
    for (const auto& [name, value] : start.environment)
        ::setenv(name.c_str(), value.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's dlopen stands between the program and the loader, which
    // then no longer sees the program's RUNPATH ($ORIGIN, $ORIGIN/../lib): the
    // middleware's folder is named here.
    const std::filesystem::path folder = std::filesystem::path(start.program).parent_path();
    const std::string libs = folder.string() + ":" + (folder.parent_path() / "lib").string();
    ::setenv("LD_LIBRARY_PATH", libs.c_str(), 1);
#endif
    if (start.group != gid_t(-1) && (::setgroups(1, &start.group) != 0 || ::setgid(start.group) != 0))
        ::_exit(126);
    if (start.user != uid_t(-1) && ::setuid(start.user) != 0)
        ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(start.program.c_str())};
    for (const std::string& a : start.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(start.program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace process
