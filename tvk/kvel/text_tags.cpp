/*
 * Writes one contents text as a tagged value, either escaped and closed by a comma or preceded by
 * its length. Both forms skip an empty text entirely and send UTF-8 through decoding and
 * re-encoding, while text in other encodings is taken over without conversion.
 */
#include "tvk/kvel/text_tags.h"

#include <vector>

#include "tvk/kvel/contents_info.h"
#include "tvk/kvel/utf8_value.h"

namespace {

void AppendTagName(KvelBytes& array, const char* tag)
{
    array.push_back(uint8_t(tag[0]));
    array.push_back(uint8_t(tag[1]));
}

}  // namespace

bool IsLeadByte(uint8_t codeType, uint8_t byte)
{
    switch (codeType) {
    case kCodeTypeShiftJis:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case kCodeTypeEucKr:
        return byte >= 0xA1 && byte <= 0xFE;
    default:
        return false;
    }
}

void AppendTextTag(KvelBytes& array, const char* tag, const char* text, uint8_t codeType)
{
    const uint32_t length = BoundedTextLength(text);
    if (!tag || length == 0)
        return;
    AppendTagName(array, tag);
    array.push_back(':');
    if (codeType == kCodeTypeUtf8) {
        std::vector<char32_t> characters;
        // Undecodable text leaves the value empty, but the tag and closing comma still stand.
        if (DecodeUtf8Text(text, length, characters))
            AppendUtf8Value(array, characters, true);
    } else {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text);
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t b = bytes[i];
            // The second byte of a Shift-JIS pair may be 0x5C, the code of "\"; in 0x83 0x5C it
            // belongs to the character and must not be escaped. A lead byte that ends the text has
            // no partner and is copied alone.
            if (IsLeadByte(codeType, b) && i + 1 < length) {
                array.push_back(b);
                array.push_back(bytes[++i]);
                continue;
            }
            if (b == ',' || b == '\\')
                array.push_back('\\');
            array.push_back(b);
        }
    }
    array.push_back(',');
}

int AppendDataTag(KvelBytes& array, const char* tag, const char* text, uint8_t codeType)
{
    const uint32_t length = BoundedTextLength(text);
    if (!tag || length == 0)
        return 0;
    AppendTagName(array, tag);
    if (codeType == kCodeTypeUtf8) {
        // The value's size is known only after encoding, so a zero holds its place; an offset is
        // kept because appending may move the array.
        const size_t lengthAt = array.size();
        AppendU16BE(array, 0);
        std::vector<char32_t> characters;
        uint32_t count = 0;
        if (DecodeUtf8Text(text, length, characters))
            count = AppendUtf8Value(array, characters, false);
        PutU16BE(array.data() + lengthAt, uint16_t(count));
        return int(4 + count);
    }
    AppendU16BE(array, uint16_t(length));
    AppendBytes(array, text, length);
    return int(4 + length);
}
