// What the application logic asks of the windows. The wx application implements
// it; tests put a recorder in its place. Every call is made on the user-interface
// thread, PostToUiThread excepted, which any thread may call.
#pragma once

#include <functional>

struct ContentsInfoRecord;

// The active view's waveform control, as the application's commands use it.
class IWaveViewPort {
public:
    virtual ~IWaveViewPort() = default;
    virtual void GetViewRange(int* first, int* last) = 0;
    virtual void GetSelection(int* first, int* last) = 0;
    // Re-reads the clip from the data source.
    virtual void Refresh() = 0;
    virtual void ShowRange(int first, int last) = 0;
    virtual void SetSelection(int first, int last) = 0;
    // The play cursor; -1 hides it.
    virtual void SetCursorPos(int sample) = 0;
    // Repaints the view and the control inside it.
    virtual void InvalidateView() = 0;
};

class IAppShell {
public:
    virtual ~IAppShell() = default;

    // Profile under the maker key (vendor) and the program's name.
    virtual void SetRegistryKey(const char* vendor) = 0;
    // Document template, document, main frame and view. False when they cannot
    // be made.
    virtual bool CreateMainWindow() = 0;
    virtual bool HasMainWindow() = 0;
    virtual void ShowMainWindow() = 0;
    virtual void SetMainWindowTitle(const char* title) = 0;
    // Restores the main window when minimised and brings it to the front.
    virtual void RestoreAndRaiseMainWindow() = 0;
    // Null when there is no main window or no active view.
    virtual IWaveViewPort* ActiveWaveView() = 0;

    // The main frame's reactions to the data source's reports.
    virtual void SetPlayingState(bool playing) = 0;
    virtual void UpdateSelectionPanes(int first, int last) = 0;
    // Packs the Contents Infomation fields into a zeroed record.
    virtual void PackContentsInfo(ContentsInfoRecord* record) = 0;

    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Runs work later on the user-interface thread, in the order posted.
    virtual void PostToUiThread(std::function<void()> work) = 0;
};
