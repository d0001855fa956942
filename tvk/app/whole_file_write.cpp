// Writing a whole file so that a failed save leaves the old file whole, and a
// save keeps what the file system holds about the file: the symbolic link that
// named it, its permission bits, its owner and group, and its other hard links.
//
// A file is normally replaced: the new bytes go to a temporary file beside it,
// which takes the old file's owner, group and mode, is synced and renamed over
// it in one step. Where replacing would split the file from its other names,
// would give it another owner or group (another user's file that the user may
// write, in a folder he may write), or cannot be done (no temporary file can be
// made in its folder, or the rename is refused), the file is written in place:
// first the room for the new length is taken, reserved with fallocate, or where
// the file system cannot reserve, by writing and syncing the new bytes that lie
// beyond the old end; only then are the old bytes overwritten. A full disk or a
// file size limit therefore fails before any old byte changes, and a file that
// grew while its room was being taken is cut back to its old length.
//
// The file is looked at before anything of it is opened for writing: only a
// regular file is opened, without following a link, so that a pipe's reader is
// not woken and a device is not opened. The folder is held by a descriptor from
// then on, and the file's device and inode are compared after the open and
// again just before the rename, so that a link or another file swapped in
// under the name meanwhile is neither written nor replaced.
//
// What writing in place cannot promise: a crash, a power loss or an I/O error
// while the old bytes are being overwritten leaves a mix of old and new bytes;
// a file system that allocates anew for every overwrite (copy-on-write ones)
// or reports a full disk only when the data reaches it (some network file
// systems) may still cut that overwrite off. A replaced file keeps its mode and
// ownership but not its access control lists or extended attributes.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tvk/app/file_name_rules.h"
#include "tvk/app/whole_file.h"

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMostLinksFollowed = 40;

// Names tried for the temporary file before the folder counts as one where
// none can be made.
constexpr int kTemporaryNameTries = 100;

// A descriptor closed when it goes; closing keeps errno, which tells why the
// save failed.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now; false when closing reports an error (a write that failed late).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A write beyond the process's file size limit raises SIGXFSZ, which by default
// ends the program; held back, the write fails with EFBIG as on a full disk. The
// signal is held on the saving thread for the save, and the ones the save
// raised are taken off before it is let through again. A caller that held it
// already keeps it held, with whatever the save raised.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_signal, &m_previous);
    }
    ~FileSizeSignalHeld()
    {
        const int saved = errno;
        if (!sigismember(&m_previous, SIGXFSZ)) {
            const timespec now{};
            while (sigtimedwait(&m_signal, nullptr, &now) == SIGXFSZ) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
        errno = saved;
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t m_signal;
    sigset_t m_previous;
};

bool Fail(int error)
{
    errno = error;
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes all of length bytes at offset, resuming after interrupted or short
// writes; false when the system stops accepting them (a full disk, a size limit).
bool WriteAllAt(int fd, const uint8_t* bytes, uint32_t length, off_t offset)
{
    uint32_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return Fail(ENOSPC);
        if (n < 0)
            return false;
        done += uint32_t(n);
    }
    return true;
}

// The file that path names once every symbolic link in its last part has been
// followed; a relative link counts from the link's own folder. A link to a
// file not yet there names that file. False with ELOOP for a loop of links.
bool FollowLinks(const char* path, std::string& file)
{
    file = path;
    for (int i = 0; i < kMostLinksFollowed; ++i) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
        if (n <= 0)
            return n < 0 ? false : Fail(ENOENT);
        if (size_t(n) == target.size())
            return Fail(ENAMETOOLONG);
        target.resize(size_t(n));
        const size_t slash = file.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target.insert(0, file, 0, slash + 1);
        file = target;
    }
    return Fail(ELOOP);
}

// The process's file mode mask, read without changing it: setting the mask to
// learn it would, for that moment, apply the wrong mask to files that other
// threads create. Without the status line (no /proc, or a system older than
// Linux 4.7) the usual mask of 022 is taken.
mode_t ProcessUmask()
{
    unsigned mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return mode_t(mask & 0777);
}

// Gives a new file the old file's owner, group and permission bits; false when
// the user may not give it both (another user's file, or a group he is not
// in): the old file then cannot be replaced without changing hands.
bool TakeOwnershipAndMode(int fd, const struct stat& old)
{
    return ::fchown(fd, old.st_uid, old.st_gid) == 0 && ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes a new temporary file in the folder, with a short name so that a file
// whose own name is near the system's limit still gets one. The name is
// stored; -1 when none can be made.
int MakeTemporaryFile(int folder, std::string& name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            return -1;
        name = ".tvk-";
        for (unsigned char r : random)
            name += kLetters[r % (sizeof kLetters - 1)];
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether the name in the folder still leads to the file that was checked, or
// for a new file, to nothing; EAGAIN when something else was put there.
bool NameStillLeadsTo(int folder, const std::string& name, const struct stat* old)
{
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return false;
        return old ? Fail(EAGAIN) : true;
    }
    return old && SameFile(now, *old) ? true : Fail(EAGAIN);
}

// Makes a rename in the folder last across a crash; a folder that cannot be
// synced does not undo the save.
void SyncFolder(int folder)
{
    const Descriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        (void)::fsync(fd.Get());
}

enum class Replaced { Yes, Failed, NotPossible };

// Replaces the file `name` in the folder by a temporary file beside it, which
// takes the old file's owner, group and mode, or for a new file the user's
// ordinary mode. The temporary file lies in the same folder, so that the rename
// stays within one file system and replaces the old file in one step.
// NotPossible when no temporary file can be made, it cannot take the old file's
// owner and group, or the rename is refused; nothing is left behind.
Replaced ReplaceFile(int folder, const std::string& name, const struct stat* old, const uint8_t* bytes,
                     uint32_t length)
{
    std::string temporary;
    Descriptor fd(MakeTemporaryFile(folder, temporary));
    if (!fd.Valid())
        return Replaced::NotPossible;
    auto discard = [&](Replaced result) {
        const int saved = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        errno = saved;
        return result;
    };
    if (old ? !TakeOwnershipAndMode(fd.Get(), *old) : ::fchmod(fd.Get(), 0666 & ~ProcessUmask()) != 0)
        return discard(Replaced::NotPossible);
    bool ok = WriteAllAt(fd.Get(), bytes, length, 0) && ::fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    if (!ok || !NameStillLeadsTo(folder, name, old))
        return discard(Replaced::Failed);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        return discard(Replaced::NotPossible);
    SyncFolder(folder);
    return Replaced::Yes;
}

// Takes the room that growing the file from oldLength to length needs before
// any old byte changes: the blocks are reserved, or where the file system
// cannot reserve, the new bytes that lie beyond the old end are written and
// synced.
bool ReserveGrowth(int fd, off_t oldLength, const uint8_t* bytes, uint32_t length)
{
    int result;
    do
        result = ::fallocate(fd, 0, oldLength, off_t(length) - oldLength);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return WriteAllAt(fd, bytes + oldLength, length - uint32_t(oldLength), oldLength) && ::fdatasync(fd) == 0;
}

// Writes the new contents over the old file's own bytes, so that the file keeps
// every name, its mode and its ownership. When the room cannot be had, the file
// is cut back to its old length and its old bytes are untouched.
bool WriteInPlace(int fd, const struct stat& old, const uint8_t* bytes, uint32_t length)
{
    if (off_t(length) > old.st_size && !ReserveGrowth(fd, old.st_size, bytes, length)) {
        const int saved = errno;
        (void)::ftruncate(fd, old.st_size);
        return Fail(saved);
    }
    return WriteAllAt(fd, bytes, length, 0) && ::ftruncate(fd, off_t(length)) == 0 && ::fsync(fd) == 0;
}

// Saves over the regular file `name` in the folder, checked as `checked`:
// opened for writing only now, without following a link, and only while it is
// still that file. One that the user may not write stays as it is, as writing
// it in place would.
bool SaveOver(int folder, const std::string& name, const struct stat& checked, const uint8_t* bytes,
              uint32_t length)
{
    Descriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    struct stat old {};
    if (::fstat(fd.Get(), &old) != 0)
        return false;
    if (!SameFile(old, checked))
        return Fail(EAGAIN);
    // A file of several names stays one file: a rename would split it.
    const Replaced replaced = old.st_nlink > 1 ? Replaced::NotPossible : ReplaceFile(folder, name, &old, bytes, length);
    const bool ok =
        replaced == Replaced::Yes || (replaced == Replaced::NotPossible && WriteInPlace(fd.Get(), old, bytes, length));
    return fd.Close() && ok;
}

}  // namespace

bool WriteWholeFile(const char* path, const void* buffer, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (!path || !*path || (!buffer && length > 0))
        return Fail(EINVAL);
    const FileSizeSignalHeld held;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::string file;
    if (!FollowLinks(path, file))
        return false;
    const std::string name = FileNameOf(file);
    if (name.empty())
        return Fail(EISDIR);
    const std::string folderPath = FolderOf(file);
    const Descriptor folder(::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        return false;
    struct stat old {};
    bool ok;
    if (::fstatat(folder.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0)
        ok = errno == ENOENT && ReplaceFile(folder.Get(), name, nullptr, bytes, length) == Replaced::Yes;
    else if (S_ISREG(old.st_mode))
        ok = SaveOver(folder.Get(), name, old, bytes, length);
    else
        ok = Fail(S_ISDIR(old.st_mode) ? EISDIR : S_ISLNK(old.st_mode) ? EAGAIN : EINVAL);
    if (ok && count)
        *count = length;
    return ok;
}
