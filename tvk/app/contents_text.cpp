/*
 * Encodes UTF-32 text through iconv into a byte string of bounded length. The code type selects a
 * charset name, one converter serves the whole text, and a character's bytes are appended only if
 * they still fit. A converter that fails to open gives an empty string.
 */
#include "tvk/app/contents_text.h"

#include "tvk/kvel/contents_info.h"
#include "tvk/kvel/iconv_handle.h"

const char* ContentsCharset(uint8_t codeType)
{
    switch (codeType) {
    case kCodeTypeShiftJis:
        return "CP932";
    case kCodeTypeLatin1:
        return "ISO-8859-1";
    case kCodeTypeEucKr:
        return "EUC-KR";
    case kCodeTypeUtf8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

std::string EncodeContentsText(const std::u32string& text, uint8_t codeType)
{
    std::string bytes;
    const char* charset = ContentsCharset(codeType);
    if (!charset)
        return bytes;
    // The byte order is spelled out to match the low-byte-first array built below on any host.
    IconvHandle cd(charset, "UTF-32LE");
    if (!cd.ok())
        return bytes;
    for (const char32_t c : text) {
        if (c == U'\0')
            break;
        // One character at a time, so that a character the encoding lacks is
        // replaced alone and the cut falls between two characters.
        char in[4] = {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF), char(c >> 24 & 0xFF)};
        char out[8];
        char* inPos = in;
        size_t inLeft = sizeof in;
        char* outPos = out;
        size_t outLeft = sizeof out;
        const bool converted = iconv(cd.get(), &inPos, &inLeft, &outPos, &outLeft) != size_t(-1) && inLeft == 0;
        // Null arguments return the converter to its initial state, so a failed character cannot
        // affect the next one.
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        const std::string piece = converted ? std::string(out, sizeof out - outLeft) : std::string("?");
        // With 255 bytes held, a two-byte character ends the text at 255, even if a shorter one
        // follows.
        if (bytes.size() + piece.size() > size_t(kContentsTextMax))
            break;
        bytes += piece;
    }
    return bytes;
}
