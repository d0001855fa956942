/*
 * Lets the user pick a lower sample rate and a mix-down to mono. SetParams stores the clip's
 * values, TransferDataToWindow turns them into the initial state of the controls, and OnOK reads
 * the controls back into the chosen values that GetParams returns. SetParams must therefore come
 * before the dialog is shown.
 */
#include "tvk/app/ui/sample_type_dlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "tvk/app/sample_type_choice.h"
#include "tvk/app/ui/dialog_units.h"

CSampleTypeDlg::CSampleTypeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Sample Type", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_resampleBox = new wxCheckBox(this, kIdResample, "Resample to");
    PlaceInDialogUnits(m_resampleBox, {18, 14, 55, 10});
    m_rateCombo = new wxChoice(this, kIdRateList);
    PlaceInDialogUnits(m_rateCombo, {76, 12, 48, 12});
    PlaceInDialogUnits(new wxStaticText(this, wxID_ANY, "[Hz]"), {128, 14, 14, 8});
    m_monoBox = new wxCheckBox(this, kIdMono, "Convert to Mono");
    PlaceInDialogUnits(m_monoBox, {18, 38, 70, 10});
    AddDialogButton(this, wxID_OK, "OK", {60, 60, 42, 14}, true);
    AddDialogButton(this, wxID_CANCEL, "CANCEL", {108, 60, 42, 14});
    SetClientSizeInDialogUnits(this, 160, 82);
    Bind(wxEVT_CHECKBOX, &CSampleTypeDlg::OnClickedResample, this, kIdResample);
    Bind(wxEVT_BUTTON, &CSampleTypeDlg::OnOK, this, wxID_OK);
    CentreOnParent();
}

int CSampleTypeDlg::SetParams(uint32_t rate, uint8_t channels)
{
    // The chosen values start equal to the clip's, so a cancelled dialog reports no change.
    m_rate = m_chosenRate = rate;
    m_channels = m_chosenChannels = channels;
    return 1;
}

int CSampleTypeDlg::GetParams(uint32_t& rate, uint8_t& channels) const
{
    rate = m_chosenRate;
    channels = m_chosenChannels;
    return 1;
}

// wx calls this as the dialog is initialised for showing, so the rate and channel count must
// already be set.
bool CSampleTypeDlg::TransferDataToWindow()
{
    const std::vector<uint32_t> rates = OfferedRates(m_rate);
    m_rateCombo->Clear();
    const bool canResample = !rates.empty();
    m_resampleBox->Enable(canResample);
    // With no lower rate to offer, the box is cleared as well as disabled, which makes OnOK keep
    // the clip's rate.
    m_resampleBox->SetValue(canResample);
    m_rateCombo->Enable(canResample);
    for (const uint32_t r : rates)
        m_rateCombo->Append(wxString::Format("%u", r));
    if (canResample)
        m_rateCombo->SetSelection(0);   // the highest rate below the current one
    const bool stereo = m_channels != 1;
    m_monoBox->Enable(stereo);
    m_monoBox->SetValue(stereo);
    return true;
}

void CSampleTypeDlg::OnClickedResample(wxCommandEvent&)
{
    m_rateCombo->Enable(m_resampleBox->GetValue());
}

void CSampleTypeDlg::OnOK(wxCommandEvent&)
{
    // Starting again from the clip's values means an unticked box leaves its value alone: 48000
    // and 2 with only mono ticked gives 48000 and 1.
    m_chosenRate = m_rate;
    m_chosenChannels = m_channels;
    if (m_resampleBox->GetValue()) {
        const uint32_t rate = OfferedRateAt(int(m_rateCombo->GetCount()), m_rateCombo->GetSelection());
        // Zero means the list gave no usable rate, and the clip's own rate stands.
        if (rate != 0)
            m_chosenRate = rate;
    }
    if (m_monoBox->GetValue())
        m_chosenChannels = 1;
    EndModal(wxID_OK);
}
