/*
 * Works on filters, names and paths purely as byte strings, without touching the file system.
 * FilterPattern picks one pattern, BuildExtensionList reduces it to extensions, and
 * AdjustExtension applies those to a typed name. PlatformFilter tidies a whole filter, and
 * CaselessPlatformFilter rewrites that result. Searching for single ASCII characters is sound in
 * UTF-8, because no byte of a multibyte character equals one.
 */
#include "tvk/app/file_name_rules.h"

#include <algorithm>

namespace {

std::string AsciiUpper(std::string s)
{
    // Bytes of multibyte UTF-8 characters are all above 0x7F and stay as they are.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

std::string FilterPattern(const std::string& filter, int index)
{
    if (index < 1)
        index = 1;
    // Index 2 passes three bars, after the first description, the first pattern and the second
    // description, which leaves pos at the second pattern.
    size_t pos = 0;
    // Skip index - 1 pairs, then the description.
    for (int field = 0; field < 2 * (index - 1) + 1; ++field) {
        const size_t bar = filter.find('|', pos);
        if (bar == std::string::npos)
            return {};
        pos = bar + 1;
    }
    const size_t end = filter.find('|', pos);
    return filter.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string PlatformFilter(const std::string& filter)
{
    std::string platform;
    size_t pos = 0;
    // A closing "|" leaves pos at the end and so starts no empty field: "Wave|*.wav|" becomes
    // "Wave|*.wav".
    for (int field = 0; pos < filter.size(); ++field) {
        size_t bar = filter.find('|', pos);
        if (bar == std::string::npos)
            bar = filter.size();
        std::string text = filter.substr(pos, bar - pos);
        if (field % 2 == 1) {
            // A pattern: its masks, whatever mix of ";" and blanks parts them.
            std::string masks;
            for (size_t mask = text.find_first_not_of("; "); mask != std::string::npos;
                 mask = text.find_first_not_of("; ", mask)) {
                // After the last mask the search gives npos, the largest size_t, which min turns
                // into the text's length.
                const size_t end = std::min(text.find_first_of("; ", mask), text.size());
                if (!masks.empty())
                    masks += ';';
                masks += text.substr(mask, end - mask);
                mask = end;
            }
            text = masks;
        }
        if (field > 0)
            platform += '|';
        platform += text;
        pos = bar + 1;
    }
    return platform;
}

std::string CaselessPlatformFilter(const std::string& filter)
{
    std::string caseless;
    int field = 0;
    for (const char c : PlatformFilter(filter)) {
        if (c == '|')
            ++field;
        // Setting bit 0x20 folds an ASCII capital to lower case. No other byte lands between 'a'
        // and 'z' this way, so digits, punctuation and multibyte characters are copied unchanged.
        const char lower = char(c | 0x20);
        if (field % 2 == 1 && lower >= 'a' && lower <= 'z') {
            caseless += '[';
            caseless += lower;
            caseless += char(lower - 'a' + 'A');
            caseless += ']';
        } else {
            caseless += c;
        }
    }
    return caseless;
}

ExtensionList BuildExtensionList(const std::string& pattern)
{
    ExtensionList list;
    // Each piece runs from a dot to the next ";" or blank: "*.aif; *.aiff" gives ".aif" and
    // ".aiff", while the ".*" of "*.*" is dropped for its wildcard.
    size_t dot = pattern.find('.');
    while (dot != std::string::npos) {
        const size_t delimiter = pattern.find_first_of("; ", dot);
        const std::string piece = pattern.substr(dot, delimiter == std::string::npos ? std::string::npos : delimiter - dot);
        if (piece.find_first_of("*?") == std::string::npos)
            list.upper += piece + ";";
        if (delimiter == std::string::npos)
            break;
        dot = pattern.find('.', delimiter);
    }
    if (!list.upper.empty()) {
        // Taken before the list is upper-cased, so that the default keeps the filter's own
        // spelling.
        list.defaultExt = list.upper.substr(0, list.upper.find(';'));
        list.upper = AsciiUpper(list.upper);
    }
    return list;
}

bool AdjustExtension(std::string& name, const ExtensionList& extensions, bool replace)
{
    if (extensions.upper.empty() || name.empty())
        return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        name += extensions.defaultExt;
        return true;
    }
    if (extensions.upper.find(AsciiUpper(name.substr(dot))) != std::string::npos)
        return false;
    if (replace)
        name.erase(dot);
    // With the default ".wav", "take1.mp3" becomes "take1.wav" when replacing and "take1.mp3.wav"
    // when appending.
    name += extensions.defaultExt;
    return true;
}

bool PathFitsLimit(const std::string& folder, const std::string& name)
{
    // Sizes count UTF-8 bytes, not characters: a folder of 200 bytes and a name of 59 just fit.
    return folder.size() + 1 + name.size() <= kMaxPathBytes;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder adds no separator, so a bare name split by FolderOf and FileNameOf joins
    // back to itself.
    return (folder.empty() || folder.back() == '/') ? folder + name : folder + "/" + name;
}

std::string FileStem(const std::string& path)
{
    // The folder goes first, so that a dot in it is not taken for the extension: "/my.clips/take1"
    // gives "take1". Only the last extension is cut, so "a.b.wav" gives "a.b".
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}
