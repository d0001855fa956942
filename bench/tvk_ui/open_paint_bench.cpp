// From the file dialog closing to the waveform on screen, in the running
// program: the main window opens a 10-minute 48 kHz stereo WAV file (read,
// parse, panes, level summaries, render) and the control paints. Needs an X
// display; run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "bench/tvk/ten_minute_wav.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/tvk_wx_app.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace {

void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
}

void BM_OpenAndPaintTenMinuteStereoWav(benchmark::State& state)
{
    auto* frame = dynamic_cast<CMainFrame*>(static_cast<CTVKWxApp*>(wxTheApp)->MainWindow());
    if (!frame) {
        state.SkipWithError("no main window");
        return;
    }
    const std::string path = std::string(P_tmpdir) + "/tvk_paint_" + std::to_string(getpid()) + ".wav";
    if (!benchclip::WriteTenMinuteWav(path)) {
        state.SkipWithError("cannot write the clip");
        return;
    }
    for (auto _ : state) {
        frame->OpenFile(path);
        CWaveViewCtrl* wave = frame->WaveControl();
        // The paint the invalidation asked for, done now.
        wave->Update();
        if (frame->SourcePath() != path)
            state.SkipWithError("open failed");
        state.PauseTiming();
        Pump();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OpenAndPaintTenMinuteStereoWav)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string folder = wxFileName::CreateTempFileName("tvkbench").utf8_string();
    std::remove(folder.c_str());
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("TONEBRIDGE_OUTPUT", "null", 1);
    auto* app = new CTVKWxApp;
    wxApp::SetInstance(app);
    int wxArgc = 1;
    char name[] = "tvk";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    theApp.SetInstanceFolder(folder);
    theApp.SetMiddlewareLibrary(TVK_TONEBRIDGE_FILE);
    if (!app->CallOnInit())
        return 1;
    Pump();
    benchmark::RunSpecifiedBenchmarks();
    if (wxFrame* frame = app->MainWindow())
        frame->Destroy();
    Pump();
    app->OnExit();
    wxEntryCleanup();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    return 0;
}
