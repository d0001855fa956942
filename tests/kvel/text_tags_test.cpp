// Contents texts as tags: escaping, two-byte characters, the UTF-8 limits, and
// texts that fill their field without a terminator.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kvel/kvel_test_util.h"
#include "tvk/kvel/contents_info.h"
#include "tvk/kvel/text_tags.h"

namespace {

using kveltest::Hex;

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

KvelBytes Bytes(const std::string& s)
{
    return KvelBytes(s.begin(), s.end());
}

// One text and the whole tag it must produce. The text is passed through c_str(), so it ends at
// its first zero byte.
struct TextTagCase {
    const char* name;
    uint8_t codeType;
    std::string text;
    std::string expected;   // what AppendTextTag appends
};

class KvelTextTag : public testing::TestWithParam<TextTagCase> {};

TEST_P(KvelTextTag, TextualForm)
{
    const TextTagCase& c = GetParam();
    // The leading 0x55 shows that the tag is appended and the bytes already there are left alone.
    KvelBytes a{0x55};
    AppendTextTag(a, "ST", c.text.c_str(), c.codeType);
    KvelBytes expected{0x55};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(a, expected) << Hex(a);
}

// These take 2, 3 and 4 bytes, which the cases below use to fill the 256 bytes of a text exactly:
// 128 times 2, 253 + 3 and 252 + 4.
const std::string kE = "\xC3\xA9";             // é in UTF-8
const std::string kEuro = "\xE2\x82\xAC";      // € in UTF-8
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16

// In the textual form a comma or backslash gets a backslash in front, and a bare comma closes the
// tag. An empty text appends nothing, but an invalid UTF-8 text still gives the tag with an empty
// value. With code type 0, 0x95 0x5C 0x2C becomes 0x95 0x5C, an escaped comma and the closing
// comma; with code type 1 the 0x5C is escaped as well. In UTF-8 a character that needs an escape
// is dropped at byte 255 of the text and kept at byte 254, so 256 commas give 255 escaped ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvelTextTag,
    testing::Values(
        TextTagCase{"latin1_escapes", 1, "a,b\\c", "ST:a\\,b\\\\c,"},
        TextTagCase{"empty", 1, "", ""},
        TextTagCase{"latin1_high_bytes_single", 1, "\x95\\,", "ST:\x95\\\\\\,,"},
        // In CP932 0x95 0x5C is one character: its second byte is not escaped.
        TextTagCase{"sjis_pair_unescaped", 0, "\x95\\,", "ST:\x95\\\\,,"},
        TextTagCase{"sjis_lead_at_end_alone", 0, "a\x81", "ST:a\x81,"},
        TextTagCase{"sjis_kana_single", 0, "\xB1,", "ST:\xB1\\,,"},
        TextTagCase{"euckr_pair", 2, "\xB0\xA1\\", "ST:\xB0\xA1\\\\,"},
        TextTagCase{"euckr_non_lead", 2, "\x95\\", "ST:\x95\\\\,"},
        TextTagCase{"utf8_plain", 0x23, "Hello, " + kE, "ST:Hello\\, " + kE + ","},
        TextTagCase{"utf8_128_two_byte", 0x23, Repeat(kE, 128), "ST:" + Repeat(kE, 128) + ","},
        TextTagCase{"utf8_three_byte_fills", 0x23, Repeat("x", 253) + kEuro, "ST:" + Repeat("x", 253) + kEuro + ","},
        TextTagCase{"utf8_pair_four_bytes", 0x23, Repeat("x", 252) + kGrin, "ST:" + Repeat("x", 252) + kGrin + ","},
        TextTagCase{"utf8_256_commas", 0x23, Repeat(",", 256), "ST:" + Repeat("\\,", 255) + ","},
        TextTagCase{"utf8_escape_at_255_dropped", 0x23, Repeat("x", 255) + "\\", "ST:" + Repeat("x", 255) + ","},
        TextTagCase{"utf8_escape_at_254_kept", 0x23, Repeat(kE, 127) + ",a",
                    "ST:" + Repeat(kE, 127) + "\\,a,"},
        TextTagCase{"utf8_invalid_gives_empty_value", 0x23, "caf\xE9", "ST:,"},
        TextTagCase{"utf8_encoded_surrogate_invalid", 0x23, "\xED\xA0\x80", "ST:,"}),
    [](const testing::TestParamInfo<TextTagCase>& info) { return info.param.name; });

// Here `expected` holds the whole tag: two letters, a big-endian 16-bit length and the raw value.
struct DataTagCase {
    const char* name;
    uint8_t codeType;
    std::string text;
    KvelBytes expected;
};

class KvelDataTag : public testing::TestWithParam<DataTagCase> {};

TEST_P(KvelDataTag, DataForm)
{
    const DataTagCase& c = GetParam();
    KvelBytes a{0x55};
    // The return value counts the appended bytes, the 4-byte head included: Hello gives 4 + 5 = 9,
    // an empty text 0.
    const int n = AppendDataTag(a, "ST", c.text.c_str(), c.codeType);
    KvelBytes expected{0x55};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(a, expected) << Hex(a);
    EXPECT_EQ(n, int(c.expected.size()));
}

KvelBytes DataTag(const std::string& value)
{
    // The length goes high byte first: 256 value bytes are stored as 0x01 0x00.
    KvelBytes b{'S', 'T', uint8_t(value.size() >> 8), uint8_t(value.size())};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// Nothing is escaped in this form, so the length alone ends the value and all 256 commas survive.
// An invalid UTF-8 text leaves a head with length 0, an empty text no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvelDataTag,
    testing::Values(DataTagCase{"hello", 1, "Hello", {0x53, 0x54, 0x00, 0x05, 0x48, 0x65, 0x6C, 0x6C, 0x6F}},
                    DataTagCase{"utf8_e_acute", 0x23, kE, {0x53, 0x54, 0x00, 0x02, 0xC3, 0xA9}},
                    DataTagCase{"empty", 0x23, "", {}},
                    DataTagCase{"nothing_escaped", 0, "a,\x95\\", DataTag("a,\x95\\")},
                    DataTagCase{"utf8_256_commas_unescaped", 0x23, Repeat(",", 256), DataTag(Repeat(",", 256))},
                    DataTagCase{"utf8_pair", 0x23, kGrin, DataTag(kGrin)},
                    DataTagCase{"utf8_invalid", 0x23, "\xE9", {0x53, 0x54, 0x00, 0x00}}),
    [](const testing::TestParamInfo<DataTagCase>& info) { return info.param.name; });

TEST(KvelTags, TextsAreReadAtMost256BytesWithoutTerminator)
{
    // Exactly 256 bytes on the heap, no terminator: reading one more would be caught.
    auto raw = std::make_unique<char[]>(256);
    std::memset(raw.get(), 'q', 256);
    KvelBytes text, data;
    AppendTextTag(text, "VN", raw.get(), 1);
    EXPECT_EQ(text, Bytes("VN:" + Repeat("q", 256) + ","));
    EXPECT_EQ(AppendDataTag(data, "VN", raw.get(), 0x23), 260);
    EXPECT_EQ(data.size(), 260u);
    KvelBytes text8;
    AppendTextTag(text8, "VN", raw.get(), 0x23);
    EXPECT_EQ(text8, Bytes("VN:" + Repeat("q", 256) + ","));
}

// A UTF-8 text longer than its 256-byte field ends there, possibly inside a
// character: the whole characters before the cut are kept. A text that stops
// short of the field with an incomplete character is malformed and gives an
// empty value (utf8_invalid cases above).
TEST(KvelTags, Utf8TextCutByTheFieldKeepsItsWholeCharacters)
{
    const std::string kA = "\xE3\x81\x82";   // a three-byte character
    for (const std::string& tail : {std::string("\xE3"), std::string("\xE3\x81")}) {
        // A one-byte tail leaves 255 bytes, filled by 85 characters; a two-byte tail leaves 254,
        // filled by 84 characters and two x. The incomplete character thus ends exactly at byte
        // 256.
        const std::string whole = Repeat(kA, int((256 - tail.size()) / 3));
        const std::string field = whole + Repeat("x", int(256 - tail.size() - whole.size())) + tail;
        ASSERT_EQ(field.size(), 256u);
        auto raw = std::make_unique<char[]>(256);   // no terminator
        std::memcpy(raw.get(), field.data(), 256);
        const std::string value = field.substr(0, 256 - tail.size());
        KvelBytes text, data;
        AppendTextTag(text, "ST", raw.get(), 0x23);
        EXPECT_EQ(text, Bytes("ST:" + value + ",")) << tail.size();
        EXPECT_EQ(AppendDataTag(data, "ST", raw.get(), 0x23), int(4 + value.size()));
        // The value has 255 or 254 bytes, so the high length byte is 0.
        KvelBytes expected{'S', 'T', 0, uint8_t(value.size())};
        expected.insert(expected.end(), value.begin(), value.end());
        EXPECT_EQ(data, expected) << tail.size();
    }
}

TEST(KvelContentsRecord, FullFieldsAreBoundedByTheirCapacity)
{
    auto record = std::make_unique<ContentsInfoRecord>();
    // With z in every byte no text has a terminator, so only the 256-byte limit can end the scan.
    std::memset(record.get(), 'z', sizeof(ContentsInfoRecord));
    for (int k = 0; k < kContentsTextCount; ++k)
        EXPECT_EQ(ContentsTextLength(*record, k), 256u);
    EXPECT_FALSE(ContentsTextsEmpty(*record));
    std::memset(record.get(), 0, sizeof(ContentsInfoRecord));
    EXPECT_TRUE(ContentsTextsEmpty(*record));
    std::strcpy(record->text[kTextRevisionDate], "2024");
    EXPECT_EQ(ContentsTextLength(*record, kTextRevisionDate), 4u);
    EXPECT_FALSE(ContentsTextsEmpty(*record));
    // An index outside the 13 texts gives length 0 rather than a read outside them.
    EXPECT_EQ(ContentsTextLength(*record, 13), 0u);
    EXPECT_EQ(ContentsTextLength(*record, -1), 0u);
}

TEST(KvelContentsRecord, TagsInRecordOrder)
{
    // The loop reads this list without a check of its own, so it needs an entry for each index
    // below kContentsTextCount.
    const char* expected[] = {"VN", "CN", "CA", "ST", "AN", "WW", "SW", "AW", "CR", "GR", "MI", "CD", "UD"};
    for (int k = 0; k < kContentsTextCount; ++k)
        EXPECT_STREQ(ContentsTag(k), expected[k]);
    EXPECT_EQ(ContentsTag(13), nullptr);
    // Pins the layout: two bytes come first, then texts of 257 bytes with no padding between them,
    // so the last one starts at 3086.
    EXPECT_EQ(offsetof(ContentsInfoRecord, text[12]), 2u + 257u * 12u);
}

}  // namespace
