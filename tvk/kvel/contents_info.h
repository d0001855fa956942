// The contents information every KVEL file carries: the text encoding, the copy
// permissions and thirteen texts, packed in one fixed 3343-byte record.
//
// Each text is held in the encoding its code type names (Shift-JIS as CP932,
// Latin-1, EUC-KR or UTF-8), at most 256 bytes, padded with zero bytes. The
// record comes from the user: readers never rely on a terminator.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kContentsTextCount = 13;
inline constexpr int kContentsTextMax = 256;        // bytes of a text, at most
inline constexpr int kContentsFieldSize = 257;      // bytes of a text field in the record

// Code type byte values.
inline constexpr uint8_t kCodeTypeShiftJis = 0x00;
inline constexpr uint8_t kCodeTypeLatin1 = 0x01;
inline constexpr uint8_t kCodeTypeEucKr = 0x02;
inline constexpr uint8_t kCodeTypeUtf8 = 0x23;

// Copy status bits: set when the permission is withheld.
inline constexpr uint8_t kCopyNoTransfer = 0x01;
inline constexpr uint8_t kCopyNoSave = 0x02;
inline constexpr uint8_t kCopyNoEdit = 0x04;

// Index of each text in the record.
enum ContentsText : int {
    kTextVendor = 0,
    kTextCarrier,
    kTextCategory,
    kTextSongTitle,
    kTextArtist,
    kTextLyricist,
    kTextComposer,
    kTextArranger,
    kTextCopyright,
    kTextManagementGroup,
    kTextManagementInfo,
    kTextCreationDate,
    kTextRevisionDate,
};

struct ContentsInfoRecord {
    uint8_t codeType;
    uint8_t copyStatus;
    char text[kContentsTextCount][kContentsFieldSize];
};
static_assert(sizeof(ContentsInfoRecord) == 3343, "the contents record is a fixed 3343-byte layout");
static_assert(offsetof(ContentsInfoRecord, text) == 2, "texts start at byte 2");

// The two-character tag of text k ("VN", "CN", ... "UD"); null for k out of range.
const char* ContentsTag(int k);
// Bytes of a text before its first zero byte, at most 256 (no terminator is
// needed past them); 0 for a null text.
uint32_t BoundedTextLength(const char* text);
// BoundedTextLength of text k; 0 for k out of range.
uint32_t ContentsTextLength(const ContentsInfoRecord& record, int k);
// True when all thirteen texts are empty.
bool ContentsTextsEmpty(const ContentsInfoRecord& record);
