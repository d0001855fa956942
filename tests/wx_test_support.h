// What window tests need around GoogleTest: wx started once for the whole
// program (before the first test, so listing the tests needs no display), the
// event loop pumped until a condition holds, and PNG screenshots written to
// the build's screenshots folder (TVK_SCREENSHOT_DIR). Windows open at the
// display's top-left corner; programs whose tests read the screen back or move
// the system pointer register with tvk_add_test_dir(... SERIAL) so that no
// other window covers theirs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifndef TVK_SCREENSHOT_DIR
#define TVK_SCREENSHOT_DIR "screenshots"
#endif

class WxTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char name[] = "wx_test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // A GUI application object, or wx would start as a console program.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wx cannot start: is there an X display?";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
        // A failed wx assertion fails the test that runs into it.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file << ":"
                          << line;
        });
    }
    void TearDown() override
    {
        wxTheApp->ProcessPendingEvents();
        wxEntryCleanup();
    }
};

inline ::testing::Environment* const g_wxTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// Runs pending events, idle handlers and timers for about `ms` milliseconds.
inline void PumpEvents(int ms = 50)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    } while (std::chrono::steady_clock::now() < end);
}

// Pumps events until `done` holds or `timeoutMs` pass; answers `done`.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        PumpEvents(5);
    }
    return true;
}

inline std::string ScreenshotPath(const std::string& name)
{
    wxFileName::Mkdir(TVK_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return std::string(TVK_SCREENSHOT_DIR) + "/" + name + ".png";
}

inline bool SaveScreenshot(const wxBitmap& bitmap, const std::string& name)
{
    return bitmap.IsOk() && bitmap.ConvertToImage().SaveFile(ScreenshotPath(name), wxBITMAP_TYPE_PNG);
}

// What a window shows on screen, copied back from the display after painting.
inline wxBitmap CaptureWindow(wxWindow* window)
{
    window->Refresh();
    window->Update();
    PumpEvents(100);
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size, 24);
    wxClientDC screen(window);
    wxMemoryDC copy(bitmap);
    if (!copy.Blit(0, 0, size.x, size.y, &screen, 0, 0))
        return wxBitmap();
    copy.SelectObject(wxNullBitmap);
    return bitmap;
}

// The colour of one pixel of a bitmap.
inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}
