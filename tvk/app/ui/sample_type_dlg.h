// The Sample Type dialog: offers the standard rates below the clip's rate and,
// for a stereo clip, the mix-down to mono; hands back the chosen rate and
// channel count and changes no data itself.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;

enum SampleTypeControl : int {
    kIdRateList = 1017,
    kIdResample = 1018,
    kIdMono = 1019,
};

class CSampleTypeDlg : public wxDialog {
public:
    explicit CSampleTypeDlg(wxWindow* parent);

    // The clip's current values, before ShowModal.
    int SetParams(uint32_t rate, uint8_t channels);
    // The results; after a cancel, the values given to SetParams.
    int GetParams(uint32_t& rate, uint8_t& channels) const;

    bool TransferDataToWindow() override;   // the dialog's initial state

private:
    void OnClickedResample(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    uint32_t m_rate = 48000;
    uint8_t m_channels = 2;
    uint32_t m_chosenRate = 48000;
    uint8_t m_chosenChannels = 2;
    wxCheckBox* m_resampleBox;
    wxChoice* m_rateCombo;
    wxCheckBox* m_monoBox;
};
