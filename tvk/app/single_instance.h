// One running copy of the program per user. The first copy holds a lock file
// (flock) for the life of its process; once its main window is up and marked it
// listens on a local socket beside the lock. A later copy that finds the lock
// taken connects to that socket and asks the first to restore and raise its
// window; when nobody listens yet (the first copy is still starting) it gives up
// silently. Either way the later copy ends.
#pragma once

#include <functional>
#include <string>
#include <thread>

class CSingleInstance {
public:
    // The lock and socket live in `folder` under the name `name`.
    CSingleInstance(std::string folder, std::string name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // The folder used by default: $XDG_RUNTIME_DIR, else /tmp; the names carry
    // the user id, so that users do not see each other's copies.
    static std::string DefaultFolder();

    // Takes the lock. False when another process holds it, or when the lock
    // file cannot be made (handled as another copy running).
    bool Acquire();
    // Asks the copy that holds the lock to restore and raise its window. True
    // when it answered; false when none listens.
    bool AskRunningToRaise() const;
    // Starts answering later copies; `onRaise` runs on a thread of its own for
    // each request. Only after Acquire succeeded. False when the socket cannot
    // be set up.
    bool Listen(std::function<void()> onRaise);
    // Stops answering and removes the socket; the lock is kept.
    void StopListening();

    std::string LockPath() const;
    std::string SocketPath() const;

private:
    void Serve();

    std::string m_folder;
    std::string m_name;
    int m_lockFd;
    int m_listenFd;
    int m_wakeFd[2];
    std::function<void()> m_onRaise;
    std::thread m_server;
};
