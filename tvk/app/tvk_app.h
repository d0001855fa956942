// The application object's logic: everything that outlives a window. It owns
// the middleware library, the audition player, the audio model, the play flag
// and the selection; it starts the program up and shuts it down, carries out
// the main frame's commands and implements the data source. The windows it
// needs come through an IAppShell, so that all of this runs without wx.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "tvk/app/app_shell.h"
#include "tvk/app/audition_player.h"
#include "tvk/app/middleware_binding.h"
#include "tvk/app/single_instance.h"
#include "tvk/clip/wave_data.h"

class CTVKApp {
public:
    CTVKApp();
    virtual ~CTVKApp();
    CTVKApp(const CTVKApp&) = delete;
    CTVKApp& operator=(const CTVKApp&) = delete;

    // Before InitInstance: the windows, the library's file name (the default is
    // found by the system's search) and the folder of the single-instance lock.
    void AttachShell(IAppShell* shell);
    void SetMiddlewareLibrary(std::string name);
    void SetInstanceFolder(std::string folder);

    // Start-up; false ends the program (another copy runs, the middleware cannot
    // be loaded or initialised, the main window cannot be made).
    bool InitInstance();
    // Shut-down: releases the player's stream, terminates the middleware and
    // unloads it. Safe to call after a failed InitInstance and more than once.
    int ExitInstance();
    bool LoadMiddleware();
    bool InitMiddleware();
    // The main window is closing: a clip that still plays is stopped first.
    void OnMainWindowClosing();

    // Commands (user-interface thread).
    int OpenAudioFile(const char* path);
    int SaveKvelFile(int target, const char* path);
    int EstimateFileSize(int target);
    void Normalize();
    void FadeIn();
    void FadeOut();
    void Trim();
    int Resample(int rate);
    int ConvertToMono();
    int GetChannels() const;
    int GetBitsPerSample() const;
    int GetSampleRate() const;
    int IsPlaying() const;
    bool CanEdit() const;
    int StartAudition();
    int StopAudition();

    // The data source (any thread for the player's codes).
    intptr_t OnDataCallback(int32_t code, intptr_t a, intptr_t b, intptr_t c);

    // For tests and the windows: the last play-cursor position reported, and
    // the selection.
    int32_t PlayCursor() const { return m_nPlayCursor.load(); }
    int32_t SelectionStart() const { return m_nSelStart.load(); }
    int32_t SelectionEnd() const { return m_nSelEnd.load(); }
    bool MiddlewareLoaded() const { return m_hMiddleware != nullptr; }

protected:
    IAppShell& Shell() const;
    // Runs an edit of the model on the current selection and restores the view.
    void EditSelection(int (CWaveData::*edit)(int, int), bool keepView);
    void PackContentsInfo();

    void* m_hMiddleware;
    CAuditionPlayer m_player;
    CWaveData m_waveData;
    std::atomic<int32_t> m_bPlaying;
    std::atomic<int32_t> m_nSelStart;
    std::atomic<int32_t> m_nSelEnd;
    std::atomic<int32_t> m_nPlayCursor;
    TnbFunctions m_tnb;
    IAppShell* m_pShell;
    std::string m_strMiddleware;
    std::string m_strInstanceFolder;
    std::unique_ptr<CSingleInstance> m_pInstance;
};

// The application the data source forwards to; null until start-up has nearly
// finished, and the data source answers -1 until then.
extern std::atomic<CTVKApp*> g_pApp;

// The data source handed to the waveform control and the audition player.
intptr_t DataCallbackThunk(int32_t code, intptr_t a, intptr_t b, intptr_t c);
