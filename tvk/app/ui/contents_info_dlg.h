// The Contents Infomation dialog: the object keeps its values for as long as
// the main window lives; each DoModal builds the window, loads the values into
// it, and stores them back only on OK.
#pragma once

#include <wx/window.h>

#include "tvk/app/contents_info_values.h"

// Control ids of the dialog.
enum ContentsInfoControl : int {
    kIdCodeType = 1017,
    kIdCopyEdit = 1018,
    kIdCopySave = 1019,
    kIdCopyTrans = 1020,
};
// The edit box of text k (vendor ... revision date); 0 for k out of range.
int ContentsTextControlId(int k);

class CContentsInfoDlg {
public:
    CContentsInfoDlg() = default;

    void SetCopyLock(int lock) { m_values.SetCopyLock(lock); }
    int PackRecord(ContentsInfoRecord& record) const { return m_values.PackRecord(record); }
    // wxID_OK or wxID_CANCEL.
    int DoModal(wxWindow* parent);

    const ContentsInfoValues& Values() const { return m_values; }

private:
    ContentsInfoValues m_values;
};
