// The Contents Infomation values: the copy-status byte under and without the
// copy lock, the box interlock, and typed texts packed into the encoding of the
// chosen code type within their 256-byte fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tvk/app/contents_info_values.h"
#include "tvk/app/contents_text.h"

namespace {

ContentsInfoRecord Pack(const ContentsInfoValues& values)
{
    ContentsInfoRecord record;
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(values.PackRecord(record), 0);
    return record;
}

struct CopyCase {
    const char* name;
    int lock, edit, save, trans;
    uint8_t expected;
};

class CopyStatus : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyStatus, PacksPermissionBits)
{
    const CopyCase& c = GetParam();
    ContentsInfoValues v;
    v.m_bCopyLock = c.lock;
    v.m_bEdit = c.edit;
    v.m_bSave = c.save;
    v.m_bTrans = c.trans;
    EXPECT_EQ(Pack(v).copyStatus, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, CopyStatus,
    testing::Values(CopyCase{"FreshDialog", 0, 1, 1, 1, 0xF8},
                    CopyCase{"LockedAllowed", 1, 0, 1, 1, 0x00},
                    CopyCase{"LockedNothingAllowed", 1, 0, 0, 0, 0x03},
                    CopyCase{"LockIgnoresEdit", 1, 1, 1, 1, 0x00},
                    CopyCase{"UnlockedOnlySave", 0, 0, 1, 0, 0xFD},
                    CopyCase{"UnlockedNoSave", 0, 1, 0, 1, 0xFA}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentsValues, FreshValuesPackLatin1AndEmptyTexts)
{
    const ContentsInfoRecord r = Pack(ContentsInfoValues{});
    EXPECT_EQ(r.codeType, 1);
    for (int k = 0; k < kContentsTextCount; ++k)
        EXPECT_EQ(r.text[k][0], 0) << k;
}

TEST(ContentsValues, CodeTypeEntriesMapToRecordBytes)
{
    const uint8_t expected[kCodeTypeEntryCount] = {0x00, 0x01, 0x02, 0x23};
    for (int i = 0; i < kCodeTypeEntryCount; ++i) {
        ContentsInfoValues v;
        v.m_nCodeType = i;
        EXPECT_EQ(Pack(v).codeType, expected[i]) << CodeTypeEntryText(i);
    }
    EXPECT_STREQ(CodeTypeEntryText(3), "UTF-8");
    EXPECT_EQ(CodeTypeEntryText(4), nullptr);
}

TEST(ContentsValues, TurningTheLockOffChecksEditAgain)
{
    ContentsInfoValues v;
    v.SetCopyLock(1);
    v.m_bEdit = 0;   // as the dialog stores it under the lock
    v.SetCopyLock(1);
    EXPECT_EQ(v.m_bEdit, 0);
    v.SetCopyLock(0);
    EXPECT_EQ(v.m_bEdit, 1);
    v.m_bEdit = 0;
    v.SetCopyLock(0);   // it was not on: EDIT stays as the user left it
    EXPECT_EQ(v.m_bEdit, 0);
}

TEST(ContentsValues, InterlockOnlyUnderTheLock)
{
    // Opening under the lock clears EDIT and gives TRANS. its SAVE.
    CopyBoxes b = CopyBoxesOnOpen({true, false, true}, true);
    EXPECT_FALSE(b.edit);
    EXPECT_TRUE(b.save);
    EXPECT_TRUE(b.trans);
    // Clearing SAVE takes TRANS. with it; checking TRANS. brings SAVE.
    b = CopyBoxesAfterSaveClick({false, false, true}, true);
    EXPECT_FALSE(b.trans);
    b = CopyBoxesAfterTransClick({false, false, true}, true);
    EXPECT_TRUE(b.save);
    // Without the lock the boxes are independent.
    b = CopyBoxesOnOpen({true, false, true}, false);
    EXPECT_TRUE(b.edit);
    EXPECT_FALSE(b.save);
    b = CopyBoxesAfterSaveClick({true, false, true}, false);
    EXPECT_TRUE(b.trans);
    b = CopyBoxesAfterTransClick({true, false, true}, false);
    EXPECT_FALSE(b.save);
}

struct EncodeCase {
    const char* name;
    uint8_t codeType;
    std::u32string text;
    std::string expected;
};

class ContentsEncoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(ContentsEncoding, TypedTextBecomesFieldBytes)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(EncodeContentsText(c.text, c.codeType), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ContentsEncoding,
    testing::Values(
        EncodeCase{"Latin1Accent", 0x01, U"Caf\u00e9", "Caf\xe9"},
        EncodeCase{"Latin1LacksKana", 0x01, U"A\u30a2B", "A?B"},
        EncodeCase{"ShiftJisKana", 0x00, U"\u30a2x", "\x83\x41x"},
        EncodeCase{"ShiftJisLacksHangul", 0x00, U"\uac00", "?"},
        EncodeCase{"EucKrHangul", 0x02, U"\uac00", "\xb0\xa1"},
        EncodeCase{"EucKrLacksThai", 0x02, U"\u0e01!", "?!"},
        EncodeCase{"Utf8Emoji", 0x23, U"\U0001F3B5", "\xf0\x9f\x8e\xb5"},
        EncodeCase{"Utf8LoneSurrogate", 0x23, std::u32string(1, char32_t(0xD800)), "?"},
        EncodeCase{"StopsAtNul", 0x01, std::u32string(U"ab\0cd", 5), "ab"},
        EncodeCase{"UnknownCodeType", 0x07, U"abc", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentsEncoding, CutsWithinTheFieldOnACharacterBoundary)
{
    // 255 one-byte characters and a two-byte one: the pair does not fit.
    std::u32string text(255, U'a');
    text += U'\u30a2';
    std::string bytes = EncodeContentsText(text, 0x00);
    EXPECT_EQ(bytes, std::string(255, 'a'));
    // Four-byte characters: 64 fit exactly, the 65th is cut.
    bytes = EncodeContentsText(std::u32string(65, U'\U0001F3B5'), 0x23);
    EXPECT_EQ(bytes.size(), 256u);
    // 256 characters are accepted whole, more are not.
    EXPECT_EQ(EncodeContentsText(std::u32string(256, U'z'), 0x01).size(), 256u);
    EXPECT_EQ(EncodeContentsText(std::u32string(300, U'z'), 0x01).size(), 256u);
}

TEST(ContentsValues, TextsLandInTheirFieldsAndNeverOverrun)
{
    ContentsInfoValues v;
    v.m_nCodeType = 3;
    for (int k = 0; k < kContentsTextCount; ++k)
        v.m_strText[k] = std::u32string(200, char32_t(U'\u00e9'));   // 400 bytes in UTF-8
    v.m_strText[kTextSongTitle] = U"Song";
    const ContentsInfoRecord r = Pack(v);
    EXPECT_STREQ(r.text[kTextSongTitle], "Song");
    for (int k = 0; k < kContentsTextCount; ++k) {
        // Each field keeps its last byte zero, so the next field starts clean.
        EXPECT_EQ(r.text[k][kContentsFieldSize - 1], 0) << k;
        if (k != kTextSongTitle) {
            EXPECT_EQ(std::strlen(r.text[k]), 256u) << k;
        }
    }
}

}  // namespace
