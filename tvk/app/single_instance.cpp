/*
 * Decides which copy runs with an flock on one file, and passes a short request and its answer
 * over a Unix stream socket beside it. Acquire comes first: Listen refuses without the lock, then
 * starts a thread in Serve, which answers what AskRunningToRaise sends from another process.
 * StopListening wakes that thread through a pipe and joins it before closing the descriptors it
 * polls.
 */
#include "tvk/app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What a later copy sends and what the running copy answers.
constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseAnswer[] = "ok\n";
// How long a later copy waits for the answer.
constexpr int kAnswerTimeoutMs = 5000;

// Fails when the path and its ending zero do not fit sun_path; a shortened path would name a
// different socket.
bool SocketAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The -1 left behind marks the descriptor closed, so a second call cannot close a number the
// system has reused since.
void CloseFd(int* fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

}  // namespace

CSingleInstance::CSingleInstance(std::string folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_lockFd(-1), m_listenFd(-1), m_wakeFd{-1, -1}
{
}

CSingleInstance::~CSingleInstance()
{
    // The socket file goes while the lock is still held; after the lock is released, the unlink
    // could remove a new copy's socket.
    StopListening();
    CloseFd(&m_lockFd);
}

std::string CSingleInstance::DefaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string(runtime) : std::string("/tmp");
}

std::string CSingleInstance::LockPath() const
{
    return m_folder + "/" + m_name + "-" + std::to_string(::getuid()) + ".lock";
}

std::string CSingleInstance::SocketPath() const
{
    return m_folder + "/" + m_name + "-" + std::to_string(::getuid()) + ".sock";
}

bool CSingleInstance::Acquire()
{
    // A second open would be a separate flock holder and be refused even within this process, so a
    // repeated call returns early.
    if (m_lockFd >= 0)
        return true;
    const int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of waiting. The kernel drops the lock when
    // its holder ends, so a leftover file blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool CSingleInstance::AskRunningToRaise() const
{
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRaiseRequest - 1)) {
        pollfd wait{fd, POLLIN, 0};
        // The answer has 3 characters and the array 4; recv takes at most 3, so the zero fill
        // still ends the string for strcmp.
        char answer[sizeof kRaiseAnswer] = {};
        answered = ::poll(&wait, 1, kAnswerTimeoutMs) == 1 && ::recv(fd, answer, sizeof answer - 1, 0) > 0 &&
                   std::strcmp(answer, kRaiseAnswer) == 0;
    }
    ::close(fd);
    return answered;
}

bool CSingleInstance::Listen(std::function<void()> onRaise)
{
    if (m_lockFd < 0 || m_listenFd >= 0)
        return false;
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), &address))
        return false;
    // Holding the lock makes any socket file left there a dead copy's.
    ::unlink(address.sun_path);
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || ::pipe2(m_wakeFd, O_CLOEXEC) != 0 ||
        ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 4) != 0) {
        // Descriptors that the failed step never reached are still -1 and are skipped.
        CloseFd(&m_listenFd);
        CloseFd(&m_wakeFd[0]);
        CloseFd(&m_wakeFd[1]);
        return false;
    }
    // Stored before the thread starts, because Serve reads it without a lock.
    m_onRaise = std::move(onRaise);
    m_server = std::thread(&CSingleInstance::Serve, this);
    return true;
}

void CSingleInstance::StopListening()
{
    if (m_listenFd < 0)
        return;
    const char wake = 0;
    while (::write(m_wakeFd[1], &wake, 1) < 0 && errno == EINTR) {
    }
    // Serve looks at the pipe only between clients, so this can wait out the 5000 ms given to a
    // silent client, or a callback still running.
    if (m_server.joinable())
        m_server.join();
    ::unlink(SocketPath().c_str());
    CloseFd(&m_listenFd);
    CloseFd(&m_wakeFd[0]);
    CloseFd(&m_wakeFd[1]);
}

void CSingleInstance::Serve()
{
    for (;;) {
        pollfd waits[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the accept, so a stop wins over a client that is already waiting.
        if (waits[1].revents)
            return;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A request is one short line; anything else, or nothing within the
        // timeout, is dropped without an answer.
        pollfd wait{client, POLLIN, 0};
        char request[sizeof kRaiseRequest] = {};
        if (::poll(&wait, 1, kAnswerTimeoutMs) == 1 && ::recv(client, request, sizeof request - 1, 0) > 0 &&
            std::strcmp(request, kRaiseRequest) == 0) {
            // The answer follows the callback, so the callback's time counts against the asker's
            // 5000 ms.
            if (m_onRaise)
                m_onRaise();
            ::send(client, kRaiseAnswer, sizeof kRaiseAnswer - 1, MSG_NOSIGNAL);
        }
        ::close(client);
    }
}
