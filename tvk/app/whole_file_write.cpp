// Writing a whole file so that a failed save leaves the old file whole, and a
// save keeps what the file system holds about the file: the symbolic link that
// named it, its permission bits, its owner and group where the user may set
// them, and its other hard links.
//
// A file is normally replaced: the new bytes go to a temporary file beside it,
// which takes the old file's mode and ownership, is synced and renamed over it
// in one step. Where replacing would split the file from its other names, or
// cannot be done (no temporary file can be made in its folder, or the rename is
// refused), the file is written in place: first the room for the new length is
// taken, reserved with fallocate, or where the file system cannot reserve, by
// writing and syncing the new bytes that lie beyond the old end; only then are
// the old bytes overwritten. A full disk or a file size limit therefore fails
// before any old byte changes.
//
// What writing in place cannot promise: a crash, a power loss or an I/O error
// while the old bytes are being overwritten leaves a mix of old and new bytes;
// a file system that allocates anew for every overwrite (copy-on-write ones)
// or reports a full disk only when the data reaches it (some network file
// systems) may still cut that overwrite off. A replaced file keeps its mode and
// ownership but not its access control lists or extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tvk/app/whole_file.h"

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMostLinksFollowed = 40;

// Writes all of length bytes at offset, resuming after interrupted or short
// writes; false when the system stops accepting them (a full disk, a size limit).
bool WriteAllAt(int fd, const uint8_t* bytes, uint32_t length, off_t offset)
{
    uint32_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += uint32_t(n);
    }
    return true;
}

// The file that path names once every symbolic link in its last part has been
// followed; a relative link counts from the link's own folder. A link to a
// file not yet there names that file. False for a loop of links.
bool FollowLinks(const char* path, std::string& file)
{
    file = path;
    for (int i = 0; i < kMostLinksFollowed; ++i) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) == target.size())
            return false;
        target.resize(size_t(n));
        const size_t slash = file.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target.insert(0, file, 0, slash + 1);
        file = target;
    }
    return false;
}

// The folder part of path, with its slash; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// Gives a new file the old file's owner, group and permission bits. An
// ordinary user may not give a file away and may set only a group he belongs
// to; what he may not set stays as the new file has it, and the set-user and
// set-group bits are kept only with the owner and group they were given for.
bool TakeOwnershipAndMode(int fd, const struct stat& old)
{
    const bool owned = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!owned)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    return ::fchmod(fd, old.st_mode & (owned ? 07777 : 0777)) == 0;
}

// Makes a rename in the folder last across a crash; a folder that cannot be
// synced does not undo the save.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

enum class Replaced { Yes, Failed, NotPossible };

// Replaces file by a temporary file beside it, which takes the old file's mode
// and ownership, or for a new file the user's ordinary mode (not mkstemp's
// 0600). The temporary file's name is short, so that a file whose own name is
// near the system's limit still gets one, and it lies in the same folder, so
// that the rename stays within one file system and replaces the old file in
// one step. NotPossible when no temporary file can be made or the rename is
// refused, which leaves nothing behind.
Replaced ReplaceFile(const std::string& file, const struct stat* old, const uint8_t* bytes, uint32_t length)
{
    std::string temporary = FolderOf(file) + ".tvk-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Replaced::NotPossible;
    bool ok = WriteAllAt(fd, bytes, length, 0);
    ok = (old ? TakeOwnershipAndMode(fd, *old) : ::fchmod(fd, 0666 & ~ProcessUmask()) == 0) && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ok ? Replaced::NotPossible : Replaced::Failed;
    }
    SyncFolderOf(file);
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
        (void)::ftruncate(fd, old.st_size);
        return false;
    }
    return WriteAllAt(fd, bytes, length, 0) && ::ftruncate(fd, off_t(length)) == 0 && ::fsync(fd) == 0;
}

}  // namespace

bool WriteWholeFile(const char* path, const void* buffer, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (!path || !*path || (!buffer && length > 0))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::string file;
    if (!FollowLinks(path, file))
        return false;
    // The old file is opened for writing first: one that the user may not write
    // stays as it is, as writing it in place would. Without waiting for a pipe's
    // reader; only a regular file is saved over.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT || ReplaceFile(file, nullptr, bytes, length) != Replaced::Yes)
            return false;
    } else {
        struct stat old {};
        bool ok = ::fstat(fd, &old) == 0 && S_ISREG(old.st_mode);
        if (ok) {
            // A file of several names stays one file: a rename would split it.
            const Replaced replaced =
                old.st_nlink > 1 ? Replaced::NotPossible : ReplaceFile(file, &old, bytes, length);
            ok = replaced == Replaced::Yes || (replaced == Replaced::NotPossible && WriteInPlace(fd, old, bytes, length));
        }
        ok = ::close(fd) == 0 && ok;
        if (!ok)
            return false;
    }
    if (count)
        *count = length;
    return true;
}
