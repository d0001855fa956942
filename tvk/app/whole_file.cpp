#include "tvk/app/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool EmptyPath(const char* path) { return !path || !*path; }

// Writes all of length bytes, resuming after interrupted or short writes; false
// when the system stops accepting them (a full disk, a size limit).
bool WriteAll(int fd, const uint8_t* bytes, uint32_t length, uint32_t* written)
{
    uint32_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    *written = done;
    return done == length;
}

// Whether path may be written: it does not exist yet, or it opens for writing.
// The test neither truncates the file nor waits for a pipe's reader.
bool MayReplace(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    ::close(fd);
    return true;
}

// The name of the temporary file: in the target's folder, and short, so that a
// target whose own name is near the system's limit still gets one.
std::string TemporaryPattern(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const std::string folder = slash ? std::string(path, size_t(slash - path) + 1) : std::string();
    return folder + ".tvk-XXXXXX";
}

}  // namespace

bool ReadWholeFile(const char* path, void* buffer, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (EmptyPath(path) || !buffer)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const size_t got = std::fread(buffer, 1, length, file);
    std::fclose(file);
    if (count)
        *count = uint32_t(got);
    return length > 0 && got == length;
}

bool WriteWholeFile(const char* path, const void* buffer, uint32_t length, uint32_t* count)
{
    if (count)
        *count = 0;
    if (EmptyPath(path) || (!buffer && length > 0))
        return false;
    // A file there that the user may not write stays as it is, as writing it in
    // place would; only a missing file is made anew.
    if (!MayReplace(path))
        return false;
    // The temporary file sits beside the target, so that the rename that puts it
    // in place stays within one file system and replaces the old file in one step.
    std::string temporary = TemporaryPattern(path);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    uint32_t written = 0;
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(buffer), length, &written);
    // Files are created as the user's ordinary files, not with mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0666 & ~mask) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (count)
        *count = written;
    return true;
}

int64_t GetFileLength(const char* path)
{
    if (EmptyPath(path))
        return -1;
    // Without waiting: a pipe would hold the open until a writer came.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? int64_t(info.st_size) : 0;
}
