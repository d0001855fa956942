/*
 * Turns the dialog's held values into a contents record and keeps the copy boxes consistent with
 * each other. PackRecord derives the code type byte before it encodes the texts, because their
 * encoding depends on it. The copy box functions take the boxes by value and return the adjusted
 * set, so they share no state with the values that get packed.
 */
#include "tvk/app/contents_info_values.h"

#include <cstring>

#include "tvk/app/contents_text.h"

namespace {

constexpr const char* kCodeTypeEntries[kCodeTypeEntryCount] = {"SHIFT-JIS", "LATIN-1", "EUC-KR", "UTF-8"};

// Copy-status bits 3 to 7, always set while no lock is on.
constexpr uint8_t kUnlockedFiller = 0xF8;

}  // namespace

const char* CodeTypeEntryText(int index)
{
    return index >= 0 && index < kCodeTypeEntryCount ? kCodeTypeEntries[index] : nullptr;
}

uint8_t CodeTypeOfEntry(int index)
{
    return index == 3 ? kCodeTypeUtf8 : uint8_t(index);
}

void ContentsInfoValues::SetCopyLock(int lock)
{
    // Only the step from on to off restores EDIT; a repeated 0 leaves an EDIT the user cleared as
    // it is.
    if (m_bCopyLock && !lock)
        m_bEdit = 1;
    m_bCopyLock = lock;
}

int ContentsInfoValues::PackRecord(ContentsInfoRecord& record) const
{
    uint8_t status = 0;
    if (!m_bTrans)
        status |= kCopyNoTransfer;
    if (!m_bSave)
        status |= kCopyNoSave;
    // Under the lock bits 3 to 7 and the no-edit bit stay clear, whatever m_bEdit holds. Unlocked
    // with everything permitted, the status is 0xF8.
    if (!m_bCopyLock) {
        if (!m_bEdit)
            status |= kCopyNoEdit;
        status |= kUnlockedFiller;
    }
    record.copyStatus = status;
    record.codeType = CodeTypeOfEntry(m_nCodeType);
    for (int k = 0; k < kContentsTextCount; ++k) {
        const std::string bytes = EncodeContentsText(m_strText[k], record.codeType);
        // Bytes after the text are not written, so the zeros there come from the caller's zeroed
        // record.
        std::memcpy(record.text[k], bytes.data(), bytes.size());
    }
    return 0;
}

CopyBoxes CopyBoxesOnOpen(CopyBoxes boxes, bool locked)
{
    if (locked) {
        boxes.edit = false;
        if (!boxes.save && boxes.trans)
            boxes.save = true;
    }
    return boxes;
}

CopyBoxes CopyBoxesAfterSaveClick(CopyBoxes boxes, bool locked)
{
    if (locked && !boxes.save && boxes.trans)
        boxes.trans = false;
    return boxes;
}

CopyBoxes CopyBoxesAfterTransClick(CopyBoxes boxes, bool locked)
{
    if (locked && boxes.trans && !boxes.save)
        boxes.save = true;
    return boxes;
}
