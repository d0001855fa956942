// The application's commands, its data source and the audition entry points.
#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "tvk/app/error_codes.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/whole_file.h"
#include "tvk/kvel/contents_info.h"

namespace {

// Load kinds of CWaveData::Load.
constexpr int kLoadWav = 0;
constexpr int kLoadAiff = 1;

// The shortest selection an edit accepts.
constexpr double kShortestEditMs = 20.0;

// The wait cursor for the life of a long operation.
class CWaitCursor {
public:
    explicit CWaitCursor(IAppShell& shell) : m_shell(shell) { m_shell.BeginWaitCursor(); }
    ~CWaitCursor() { m_shell.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    IAppShell& m_shell;
};

// The load kind of the path's extension (the part of its last component from
// the last dot on), case ignored; -1 for any other extension.
int LoadKindOf(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return -1;
    if (strcasecmp(dot, ".wav") == 0)
        return kLoadWav;
    if (strcasecmp(dot, ".aif") == 0 || strcasecmp(dot, ".aiff") == 0)
        return kLoadAiff;
    return -1;
}

}  // namespace

int CTVKApp::OpenAudioFile(const char* path)
{
    if (!path || !*path)
        return kErrBadArgument;
    CWaitCursor wait(Shell());
    const int kind = LoadKindOf(path);
    if (kind < 0)
        return kErrExtension;
    // A file that cannot be opened reads as length 0, and one of 2 GiB or more
    // cannot be held: both are unreadable, and nothing of them is read.
    const int64_t length = GetFileLength(path);
    if (length <= 0 || length > kLargestReadableFile)
        return kErrCannotOpen;
    // Left uninitialised: the read fills every byte or the open fails before
    // the loader sees any of them, and clearing up to 2 GiB first would only
    // write the whole buffer twice.
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size_t(length)]);
    if (!image)
        return kErrNoMemory;
    if (!ReadWholeFile(path, image.get(), uint32_t(length), nullptr))
        return kErrCannotOpen;
    return m_waveData.Load(kind, image.get(), uint32_t(length));
}

void CTVKApp::PackContentsInfo()
{
    ContentsInfoRecord record;
    std::memset(&record, 0, sizeof record);
    if (!Shell().HasMainWindow())
        return;
    Shell().PackContentsInfo(&record);
    m_waveData.SetContentsInfo(&record);
}

int CTVKApp::EstimateFileSize(int target)
{
    PackContentsInfo();
    return m_waveData.ComputeKvelFileSize(target);
}

int CTVKApp::SaveKvelFile(int target, const char* path)
{
    if (!path || !*path)
        return kErrBadArgument;
    CWaitCursor wait(Shell());
    PackContentsInfo();
    const int size = m_waveData.ComputeKvelFileSize(target);
    if (size < 0)
        return size;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size_t(size)]());
    if (!image)
        return kErrNoMemory;
    const int length = m_waveData.BuildKvelFile(target, image.get(), uint32_t(size));
    if (length >= 0 && !WriteWholeFile(path, image.get(), uint32_t(length), nullptr))
        return kErrCannotSave;
    return length;
}

void CTVKApp::EditSelection(int (CWaveData::*edit)(int, int), bool keepView)
{
    CWaitCursor wait(Shell());
    IWaveViewPort* view = Shell().ActiveWaveView();
    if (!view)
        return;
    int viewFirst = 0, viewLast = 0, selFirst = -1, selLast = -1;
    if (keepView)
        view->GetViewRange(&viewFirst, &viewLast);
    view->GetSelection(&selFirst, &selLast);
    if ((m_waveData.*edit)(selFirst, selLast) < 0)
        return;
    view->Refresh();
    if (keepView) {
        view->ShowRange(viewFirst, viewLast);
        view->SetSelection(selFirst, selLast);
    } else {
        view->SetSelection(0, -1);
    }
    view->InvalidateView();
}

void CTVKApp::Normalize() { EditSelection(&CWaveData::Normalize, true); }

void CTVKApp::FadeIn() { EditSelection(&CWaveData::FadeIn, true); }

void CTVKApp::FadeOut() { EditSelection(&CWaveData::FadeOut, true); }

void CTVKApp::Trim() { EditSelection(&CWaveData::Trim, false); }

int CTVKApp::Resample(int rate)
{
    CWaitCursor wait(Shell());
    return rate > 0 ? m_waveData.Resample(uint32_t(rate)) : kErrBadArgument;
}

int CTVKApp::ConvertToMono()
{
    CWaitCursor wait(Shell());
    return m_waveData.ConvertToMono();
}

int CTVKApp::GetChannels() const { return m_waveData.GetChannels(); }

int CTVKApp::GetBitsPerSample() const { return m_waveData.GetBitsPerSample(); }

int CTVKApp::GetSampleRate() const { return m_waveData.GetSampleRate(); }

int CTVKApp::IsPlaying() const { return m_bPlaying.load(); }

bool CTVKApp::CanEdit() const
{
    const int32_t first = m_nSelStart.load();
    const int32_t last = m_nSelEnd.load();
    const uint32_t rate = uint32_t(m_waveData.GetSampleRate());
    if (first < 0 || rate == 0)
        return false;
    return double(int64_t(last) - first + 1) / double(rate) * 1000.0 >= kShortestEditMs;
}

int CTVKApp::StartAudition()
{
    // A clip that still plays is stopped first: its boundary events read the
    // play range on the middleware's thread until its stream is gone. A Stop
    // that finds the stream already released by its last event is no failure.
    if (m_player.StreamHandle() >= 0 && !m_player.Stop() && m_player.StreamHandle() >= 0)
        return 0;
    m_waveData.SetPlayRange(m_nSelStart.load(), m_nSelEnd.load());
    m_player.SetDataSource(&DataCallbackThunk);
    return m_player.Start();
}

int CTVKApp::StopAudition() { return m_player.Stop(); }

intptr_t CTVKApp::OnDataCallback(int32_t code, intptr_t a, intptr_t b, intptr_t c)
{
    switch (code & 0xFFFF) {
    case kDataChannelBytes:
        return m_waveData.GetByteCount();
    case kDataUnused:
        return 0;
    case kDataChannelSamples:
        return reinterpret_cast<intptr_t>(m_waveData.GetChannelData(int(b & 0xFF)));
    case kDataChannelCount:
        return uint16_t(m_waveData.GetChannels());
    case kDataSampleRate:
        return m_waveData.GetSampleRate();
    case kDataPlayStarted:
    case kDataPlayStopped: {
        // The player reports from the middleware's thread: the flag is set here,
        // the windows follow on their own thread, in the order of the reports.
        const bool playing = (code & 0xFFFF) == kDataPlayStarted;
        m_bPlaying = playing ? 1 : 0;
        Shell().PostToUiThread([this, playing] {
            if (Shell().HasMainWindow())
                Shell().SetPlayingState(playing);
        });
        return kDataNoAnswer;
    }
    case kDataPlayPosition: {
        // Whole samples per millisecond: at 22050 Hz the cursor moves 22 per ms.
        const int64_t perMs = m_waveData.GetSampleRate() / 1000;
        const int64_t start = m_nSelStart.load() < 0 ? 0 : m_nSelStart.load();
        const int32_t position = int32_t(perMs * int64_t(b) + start);
        m_nPlayCursor = position;
        Shell().PostToUiThread([this, position] {
            if (IWaveViewPort* view = Shell().HasMainWindow() ? Shell().ActiveWaveView() : nullptr) {
                view->SetCursorPos(position);
                view->InvalidateView();
            }
        });
        return kDataNoAnswer;
    }
    case kDataFillAdpcm:
        // A count or offset outside 32 bits delivers nothing.
        if (b <= 0 || b > intptr_t(UINT32_MAX) || c < 0 || c > intptr_t(UINT32_MAX))
            return 0;
        return m_waveData.FillStream(reinterpret_cast<void*>(a), uint32_t(b), uint32_t(c));
    case kDataSelection:
        m_nSelStart = int32_t(b);
        m_nSelEnd = int32_t(c);
        if (Shell().HasMainWindow())
            Shell().UpdateSelectionPanes(int(b), int(c));
        return kDataNoAnswer;
    default:
        return kDataNoAnswer;
    }
}

intptr_t DataCallbackThunk(int32_t code, intptr_t a, intptr_t b, intptr_t c)
{
    CTVKApp* app = g_pApp.load();
    return app ? app->OnDataCallback(code, a, b, c) : kDataNoAnswer;
}
