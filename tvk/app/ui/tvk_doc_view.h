// The document and the view of the single-document template. Both are thin:
// the clip lives in the application object, and the view only hosts the
// waveform control over the main window's client area.
#pragma once

#include <wx/docview.h>
#include <wx/weakref.h>

#include "tvk/app/app_shell.h"

class CWaveViewCtrl;

class CTVKDoc : public wxDocument {
public:
    // A new document leaves the clip as it is.
    bool OnNewDocument() override;

private:
    wxDECLARE_DYNAMIC_CLASS(CTVKDoc);
};

class CTVKView : public wxView, public IWaveViewPort {
public:
    CTVKView() = default;
    ~CTVKView() override;

    // Creates the waveform control in the frame with the program's colours.
    bool OnCreate(wxDocument* doc, long flags) override;
    // The control paints the whole client area itself.
    void OnDraw(wxDC*) override {}
    // TVK keeps its own window title.
    void OnChangeFilename() override {}

    CWaveViewCtrl* WaveControl() const { return m_wndWave.get(); }

    // What the application's commands ask of the waveform control.
    void GetViewRange(int* first, int* last) override;
    void GetSelection(int* first, int* last) override;
    void Refresh() override;
    void ShowRange(int first, int last) override;
    void SetSelection(int first, int last) override;
    void SetCursorPos(int sample) override;
    void InvalidateView() override;

private:
    wxWeakRef<CWaveViewCtrl> m_wndWave;

    wxDECLARE_DYNAMIC_CLASS(CTVKView);
};
