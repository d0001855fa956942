// Reading and writing whole files in one piece. A transfer counts only when it
// moved every byte: a file that comes back short, or a write that a full disk
// cut off, is a failure.
#pragma once

#include <cstdint>

// Largest file the program reads: its lengths are 32-bit signed values, so a
// file of 2 GiB or more is refused before anything of it is read.
inline constexpr int64_t kLargestReadableFile = int64_t(0x7FFFFFFF);

// Reads exactly `length` bytes from the start of the file into buffer. False
// for a null or empty path, a null buffer, a file that cannot be opened, or
// fewer bytes than asked for. The count read is stored when count is non-null.
bool ReadWholeFile(const char* path, void* buffer, uint32_t length, uint32_t* count);

// Writes buffer as the whole new contents of path; true only once every byte
// is written and synced. A symbolic link at path is kept and the file it leads
// to is written. An existing file keeps its permission bits, its owner and
// group, and its other hard links. The bytes go to a temporary file beside the
// file, which replaces it in one step; a file with several names, another
// user's file (or one of a group the user is not in) that the user may write,
// and a file in a folder where no temporary file can be made are written in
// place after the room for the new length has been taken. On a failure (a full
// disk, a file size limit, which fails the save instead of ending the program)
// the old file is left whole and nothing is left behind. Only a regular file
// is opened for writing: a pipe, a device, a folder and a file that the user
// may not write are kept as they are and the write fails. On failure errno
// tells why: EINVAL for a null or empty path, a null buffer with a non-zero
// length, or something other than a regular file or folder at path; EISDIR for
// a folder; ELOOP for a loop of links; EAGAIN when another file or a link took
// the file's name while it was being saved; otherwise the system's own reason
// (ENOENT for a missing folder, ENAMETOOLONG, EACCES, ENOSPC, EFBIG).
bool WriteWholeFile(const char* path, const void* buffer, uint32_t length, uint32_t* count);

// The file's length in bytes; -1 for a null or empty path, 0 when the file
// cannot be opened or is not a regular file.
int64_t GetFileLength(const char* path);
