// wx start-up for the window tests, modal dialogs driven from inside their own
// loop, and PNG screenshots of real windows under build/<preset>/screenshots/.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace guitest {

// Lets pending events, idle handlers and paints run.
inline void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

// Pumps until `done` holds or `timeoutMs` pass; answers `done`.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs)
            return false;
        Pump(1);
    }
    return true;
}

// Saves what the X display shows of `window` (frame decorations excluded) as
// screenshots/<name>.png under the build folder; the path, or empty on failure.
// The pixels are read from the X server itself (ImageMagick's import), which
// always holds what was last drawn.
inline std::string Screenshot(const wxRect& area, const std::string& name);

inline std::string Screenshot(wxWindow* window, const std::string& name)
{
    window->Raise();
    window->Refresh();
    window->Update();
    Pump(10);
    return Screenshot(window->GetScreenRect(), name);
}

// The same for an area of the display (for windows that wx does not place
// itself, such as GTK's file chooser).
inline std::string Screenshot(const wxRect& area, const std::string& name)
{
    const std::string folder = std::string(TVK_SCREENSHOT_DIR);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::string path = folder + "/" + name + ".png";
    const wxString crop = wxString::Format("%dx%d+%d+%d", area.width, area.height, area.x, area.y);
    const wxString out = wxString::FromUTF8(path);
    const wchar_t* argv[] = {L"import", L"-window", L"root", L"-crop", crop.wc_str(), L"+repage", out.wc_str(), nullptr};
    if (wxExecute(const_cast<wchar_t**>(argv), wxEXEC_SYNC) != 0)
        return {};
    return wxFileName::FileExists(out) ? path : std::string();
}

// The top-level dialog that is open now, or null.
inline wxDialog* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->IsModal())
            return d;
    return nullptr;
}

// Runs `step` inside the next modal loop, with the dialog that loop shows,
// once the dialog has been on screen for a few ticks of that loop (so that it
// has painted).
class DialogStep : public wxTimer {
public:
    explicit DialogStep(std::function<void(wxDialog*)> step) : m_step(std::move(step)) {}
    void Notify() override
    {
        wxDialog* dialog = OpenDialog();
        if (!dialog || ++m_ticks < 8)
            return;
        Stop();
        const auto step = std::move(m_step);
        step(dialog);
    }

private:
    std::function<void(wxDialog*)> m_step;
    int m_ticks = 0;
};

inline void WhenDialogOpens(std::function<void(wxDialog*)> step)
{
    static std::unique_ptr<DialogStep> pending;
    if (pending)
        pending->Stop();
    pending = std::make_unique<DialogStep>(std::move(step));
    pending->Start(25);
}

// Presses a dialog button as a click would.
inline void Press(wxDialog* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(click);
}

}  // namespace guitest
