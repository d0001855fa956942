#include "tvk/app/replace_question.h"

#include <sys/stat.h>

#include "tvk/app/file_name_rules.h"

namespace {

// The length of the UTF-8 sequence starting at s[i], or 0 when none starts there.
size_t Utf8SequenceLength(const std::string& s, size_t i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t length = 0;
    unsigned min = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    unsigned code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (code < min || code > 0x10FFFF || surrogate) ? 0 : length;
}

// A file name as the chooser shows it: its UTF-8 as it is, every other byte
// as the replacement character.
std::string DisplayName(const std::string& bytes)
{
    std::string shown;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            shown += "\xEF\xBF\xBD";
            ++i;
        } else {
            shown.append(bytes, i, length);
            i += length;
        }
    }
    return shown;
}

}  // namespace

bool NeedsReplaceQuestion(bool save, const std::string& path)
{
    if (!save)
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return !S_ISDIR(info.st_mode);
    return lstat(path.c_str(), &info) == 0;
}

std::string ReplaceQuestionText(const std::string& path)
{
    const std::string folder = FolderOf(path);
    // The chooser names the folder by its own name; the root has only "/".
    const std::string folderName = folder == "/" ? folder : FileNameOf(folder);
    return "A file named \xE2\x80\x9C" + DisplayName(FileNameOf(path)) +
           "\xE2\x80\x9D already exists.  Do you want to replace it?\n\n"
           "The file already exists in \xE2\x80\x9C" + DisplayName(folderName) +
           "\xE2\x80\x9D.  Replacing it will overwrite its contents.";
}
