/*
 * Reads a file's opening bytes into a caller's buffer and reports file lengths, using plain return
 * values for failures.
 */
#include "tvk/app/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool EmptyPath(const char* path) { return !path || !*path; }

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
    // Asking for 100 bytes of a 60-byte file stores 60 in count and returns false; a zero length
    // also returns false.
    return length > 0 && got == length;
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
    // Type and length come from the open descriptor, so both describe the same file even if the
    // path is replaced meanwhile.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? int64_t(info.st_size) : 0;
}
