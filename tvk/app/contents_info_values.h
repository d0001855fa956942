// What the Contents Infomation dialog holds between its openings: thirteen
// texts, the code type, the three copy permissions and the copy lock, and how
// they pack into the contents record of the next size estimate or save. The
// dialog window only shows and edits these values.
#pragma once

#include <string>

#include "tvk/kvel/contents_info.h"

// Entries of the CODE TYPE list, in list order.
inline constexpr int kCodeTypeEntryCount = 4;
const char* CodeTypeEntryText(int index);   // "SHIFT-JIS", "LATIN-1", "EUC-KR", "UTF-8"; null otherwise
// The code type byte of a list index: 3 (UTF-8) gives 0x23, 0 to 2 themselves.
uint8_t CodeTypeOfEntry(int index);

struct ContentsInfoValues {
    std::u32string m_strText[kContentsTextCount];   // vendor ... revision date
    int m_bCopyLock = 0;     // 1 while the copy lock is on (target VR-1)
    int m_bEdit = 1;
    int m_bSave = 1;
    int m_bTrans = 1;
    int m_nCodeType = 1;     // LATIN-1

    // A lock that was on and is turned off checks EDIT again.
    void SetCopyLock(int lock);
    // Fills a zeroed record: code type, copy status and the texts, each in the
    // chosen encoding within 256 bytes. Returns 0.
    int PackRecord(ContentsInfoRecord& record) const;
};

// The three copy boxes as the dialog shows them.
struct CopyBoxes {
    bool edit, save, trans;
};

// The boxes as the dialog opens: under the lock EDIT is cleared, and TRANS.
// without SAVE gets SAVE checked.
CopyBoxes CopyBoxesOnOpen(CopyBoxes boxes, bool locked);
// After a click on SAVE: under the lock, clearing SAVE also clears TRANS.
CopyBoxes CopyBoxesAfterSaveClick(CopyBoxes boxes, bool locked);
// After a click on TRANS.: under the lock, checking TRANS. also checks SAVE.
CopyBoxes CopyBoxesAfterTransClick(CopyBoxes boxes, bool locked);
