/*
 * Keeps the tags of the contents texts and measures each text within its fixed field, so that one
 * whose first byte is zero counts as empty.
 */
#include "tvk/kvel/contents_info.h"

#include <cstring>

namespace {

// The order follows ContentsText, because the writers use one index for both the tag and the
// record's text.
constexpr const char* kTags[kContentsTextCount] = {
    "VN", "CN", "CA", "ST", "AN", "WW", "SW", "AW", "CR", "GR", "MI", "CD", "UD",
};

}  // namespace

const char* ContentsTag(int k)
{
    return k >= 0 && k < kContentsTextCount ? kTags[k] : nullptr;
}

uint32_t BoundedTextLength(const char* text)
{
    if (!text)
        return 0;
    const void* end = std::memchr(text, 0, kContentsTextMax);
    return end ? uint32_t(static_cast<const char*>(end) - text) : uint32_t(kContentsTextMax);
}

uint32_t ContentsTextLength(const ContentsInfoRecord& record, int k)
{
    if (k < 0 || k >= kContentsTextCount)
        return 0;
    return BoundedTextLength(record.text[k]);
}

bool ContentsTextsEmpty(const ContentsInfoRecord& record)
{
    for (int k = 0; k < kContentsTextCount; ++k)
        if (ContentsTextLength(record, k) != 0)
            return false;
    return true;
}
