// From the file dialog closing to the waveform on screen, in the running
// program: the main window opens a 10-minute 48 kHz stereo WAV file (read,
// parse, panes, level summaries, render) and the control paints. Needs an X
// display; run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "tvk/app/tvk_app.h"
#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/tvk_wx_app.h"
#include "tvk/app/whole_file.h"
#include "tvk/clip/audio_loader.h"
#include "tvk/clip/wave_clip.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kFrames = kRate * 600;

std::string WriteTenMinuteWav(const std::string& path)
{
    WaveClip clip{};
    clip.channels = 2;
    clip.bitsPerSample = 16;
    clip.sampleRate = kRate;
    AllocClip(&clip, kFrames);
    uint32_t noise = 1;
    for (uint32_t i = 0; i < kFrames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        ClipSamples16(&clip, 0)[i] = int16_t(noise >> 16);
        ClipSamples16(&clip, 1)[i] = int16_t(noise >> 8);
    }
    std::vector<uint8_t> image(size_t(kFrames) * 4 + 44);
    const int length = WriteWavImage(image.data(), uint32_t(image.size()), &clip);
    FreeClip(&clip);
    WriteWholeFile(path.c_str(), image.data(), uint32_t(length), nullptr);
    return path;
}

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
    const std::string path = WriteTenMinuteWav(std::string(P_tmpdir) + "/tvk_paint_" + std::to_string(getpid()) + ".wav");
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
