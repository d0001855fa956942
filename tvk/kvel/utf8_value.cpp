/*
 * Turns UTF-8 text into a list of whole characters and writes such a list back as UTF-8 at the end
 * of a byte array. Decoding lets iconv check the bytes and convert them to UTF-16, then joins
 * surrogate pairs; encoding packs the bits by hand. Both directions stop at kContentsTextMax and
 * keep only whole characters there.
 */
#include "tvk/kvel/utf8_value.h"

#include <cerrno>

#include "tvk/kvel/contents_info.h"
#include "tvk/kvel/iconv_handle.h"

namespace {

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

int Utf8Length(char32_t c)
{
    return c <= 0x7F ? 1 : c <= 0x7FF ? 2 : c <= 0xFFFF ? 3 : 4;
}

}  // namespace

bool DecodeUtf8Text(const char* text, uint32_t length, std::vector<char32_t>& characters)
{
    // Cleared before the checks, so a false return leaves the list empty, not holding an earlier
    // text.
    characters.clear();
    if (!text || length == 0)
        return false;
    // A text never needs more UTF-16 units than it has bytes.
    if (length > uint32_t(kContentsTextMax))
        length = kContentsTextMax;
    char in[kContentsTextMax];
    char out[2 * kContentsTextMax];
    for (uint32_t i = 0; i < length; ++i)
        in[i] = text[i];

    // Naming the byte order keeps iconv from writing a byte order mark and matches the
    // low-byte-first assembly below on hosts of either order.
    IconvHandle cd("UTF-16LE", "UTF-8");
    if (!cd.ok())
        return false;
    char* inPos = in;
    size_t inLeft = length;
    char* outPos = out;
    size_t outLeft = sizeof out;
    if (iconv(cd.get(), &inPos, &inLeft, &outPos, &outLeft) == size_t(-1)) {
        // A text that fills its whole field may have been cut there inside a
        // character: keep the whole characters before the cut. Anywhere else an
        // incomplete or invalid sequence makes the text unconvertible.
        const bool cutByTheField = errno == EINVAL && length == uint32_t(kContentsTextMax) && inLeft < 4;
        // After a cut, out already holds the characters before it, so decoding goes on with those.
        if (!cutByTheField)
            return false;
    } else if (inLeft != 0) {
        return false;
    }
    const size_t units = (sizeof out - outLeft) / 2;
    const auto* bytes = reinterpret_cast<const uint8_t*>(out);
    for (size_t i = 0; i < units; ++i) {
        const uint32_t u = bytes[2 * i] | uint32_t(bytes[2 * i + 1]) << 8;
        if (IsHighSurrogate(u) && i + 1 < units) {
            const uint32_t v = bytes[2 * i + 2] | uint32_t(bytes[2 * i + 3]) << 8;
            if (IsLowSurrogate(v)) {
                // U+1F600 arrives as D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                characters.push_back(char32_t(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                ++i;
                continue;
            }
        }
        characters.push_back(char32_t(u));
    }
    return !characters.empty();
}

uint32_t AppendUtf8Value(KvelBytes& array, const std::vector<char32_t>& characters, bool escape)
{
    uint32_t count = 0;
    for (const char32_t c : characters) {
        const bool escaped = escape && (c == U',' || c == U'\\');
        const int length = Utf8Length(c);
        // Tested before anything is written, so the value never ends in a lone escape byte or part
        // of a character. At count 255 a plain letter still fits, but an escaped comma asks for
        // 257 and ends the loop.
        if (count + uint32_t(escaped ? 2 : length) > uint32_t(kContentsTextMax))
            break;
        if (escaped)
            array.push_back('\\');
        switch (length) {
        case 1:
            array.push_back(uint8_t(c));
            break;
        case 2:
            array.push_back(uint8_t(0xC0 | (c >> 6)));
            array.push_back(uint8_t(0x80 | (c & 0x3F)));
            break;
        case 3:
            array.push_back(uint8_t(0xE0 | (c >> 12)));
            array.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            array.push_back(uint8_t(0x80 | (c & 0x3F)));
            break;
        default:
            array.push_back(uint8_t(0xF0 | (c >> 18)));
            array.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
            array.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            array.push_back(uint8_t(0x80 | (c & 0x3F)));
            break;
        }
        count += uint32_t(length);
    }
    return count;
}
