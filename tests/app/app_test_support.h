// Pieces the application tests share: the recording middleware loaded by path,
// a shell that records what the logic asks of the windows, a recorder of
// message boxes, and files in a temporary folder.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/app/fake/fake_tonebridge.h"
#include "tvk/app/app_shell.h"
#include "tvk/app/message_box.h"
#include "tvk/kvel/contents_info.h"

namespace apptest {

// Lets a test drive the application logic against substitutes and then read back what it asked
// for. FakeMiddleware opens a shared library by path and reaches its recorded state through
// exported functions; opening a path that is already loaded gives the same instance, so code
// loading Path() shares that record. RecordingShell answers from public fields the test sets,
// hands out its own RecordingView, and holds posted work until the test calls RunPosted.
// MessageRecorder swaps the message sink for its lifetime, and TempFolder ties files on disk to an
// object's scope.
inline std::string FakeLibraryPath(const std::string& without = "")
{
    return std::string(TVK_FAKE_TONEBRIDGE_DIR) + "/libfake_tonebridge" +
           (without.empty() ? "" : "_without_" + without) + ".so";
}

// The recording middleware, held open by the test so that its record outlives
// the application's dlclose. Reset on opening.
class FakeMiddleware {
public:
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
    // library's symbols out of the global scope, so variants loaded in one process don't bind to
    // each other's.
    explicit FakeMiddleware(const std::string& path = FakeLibraryPath())
        : m_path(path), m_handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            ADD_FAILURE() << "cannot load " << path << ": " << ::dlerror();
        // The record lives inside the library, so an instance still loaded from earlier would
        // otherwise bring its old calls and results along.
        Reset();
    }
    ~FakeMiddleware()
    {
        if (m_handle) {
            // Must come before dlclose, which may unmap the function. It also matters when another
            // handle keeps the library loaded, because its state then survives this object.
            Reset();
            ::dlclose(m_handle);
        }
    }
    // The object owns one dlopen reference; a copy would close it twice.
    FakeMiddleware(const FakeMiddleware&) = delete;
    FakeMiddleware& operator=(const FakeMiddleware&) = delete;

    const std::string& Path() const { return m_path; }
    void* Handle() const { return m_handle; }

    // Fn must be the exact function pointer type of the export, since the cast checks nothing. A
    // missing symbol is reported as a test failure here, naming it and the library.
    template <typename Fn>
    Fn Get(const char* name) const
    {
        void* address = m_handle ? ::dlsym(m_handle, name) : nullptr;
        if (!address)
            ADD_FAILURE() << "no " << name << " in " << m_path;
        return reinterpret_cast<Fn>(address);
    }

    void Reset() { Get<FakeTnbResetFn>("FakeTnb_Reset")(); }
    void SetResult(const char* name, int32_t result) { Get<FakeTnbSetResultFn>("FakeTnb_SetResult")(name, result); }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        // The count is read once, so calls recorded during the loop are left out. Each text is
        // copied into a string and doesn't depend on a later Reset.
        const int32_t n = Get<FakeTnbCallCountFn>("FakeTnb_CallCount")();
        for (int32_t i = 0; i < n; ++i)
            calls.push_back(Get<FakeTnbCallFn>("FakeTnb_Call")(i));
        return calls;
    }
    // The calls whose text starts with prefix.
    std::vector<std::string> CallsOf(const std::string& prefix) const
    {
        std::vector<std::string> matching;
        for (const std::string& call : Calls())
            if (call.rfind(prefix, 0) == 0)
                matching.push_back(call);
        return matching;
    }
    int32_t Count(const char* name) const { return Get<FakeTnbCallsFn>("FakeTnb_Calls")(name); }
    const uint8_t* EmuRecord() const { return Get<FakeTnbBytesFn>("FakeTnb_EmuRecord")(); }
    const uint8_t* Ring() const { return Get<FakeTnbBytesFn>("FakeTnb_Ring")(); }
    void SetElapsed(int32_t ms) { Get<FakeTnbSetFn>("FakeTnb_SetElapsed")(ms); }
    int32_t Fire(int32_t event) { return Get<FakeTnbFireFn>("FakeTnb_Fire")(event); }
    void AutoFire(bool on) { Get<FakeTnbSetFn>("FakeTnb_AutoFire")(on ? 1 : 0); }
    int32_t LiveStreams() const { return Get<FakeTnbCountFn>("FakeTnb_LiveStreams")(); }

private:
    std::string m_path;
    void* m_handle;
};

// What a message box showed.
struct ShownMessage {
    std::string caption;
    std::string text;
    MessageIcon icon;
};

// Records every message box for the life of the object.
class MessageRecorder {
public:
    // The list is static and outlives each recorder, so it is emptied here. Nested recorders share
    // it: creating an inner one also drops what the outer one had collected.
    MessageRecorder() : m_previous(SetMessageSink(&Record)) { Shown().clear(); }
    ~MessageRecorder() { SetMessageSink(m_previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    static std::vector<ShownMessage>& Shown()
    {
        static std::vector<ShownMessage> shown;
        return shown;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& m : Shown())
            texts.push_back(m.text);
        return texts;
    }

private:
    // Static, so that its address can serve as a plain function pointer; this is why the list it
    // fills can't be an ordinary member.
    static void Record(const char* caption, const char* text, MessageIcon icon)
    {
        Shown().push_back({caption, text, icon});
    }
    MessageSink m_previous;
};

// The active view's waveform control, recording the commands' calls.
class RecordingView : public IWaveViewPort {
public:
    void GetViewRange(int* first, int* last) override
    {
        *first = viewFirst;
        *last = viewLast;
        log.push_back("GetViewRange");
    }
    void GetSelection(int* first, int* last) override
    {
        *first = selFirst;
        *last = selLast;
        log.push_back("GetSelection");
    }
    void Refresh() override { log.push_back("Refresh"); }
    void ShowRange(int first, int last) override
    {
        log.push_back("ShowRange(" + std::to_string(first) + "," + std::to_string(last) + ")");
    }
    void SetSelection(int first, int last) override
    {
        log.push_back("SetSelection(" + std::to_string(first) + "," + std::to_string(last) + ")");
    }
    // Kept apart from log, so cursor moves during playback don't disturb comparisons of the other
    // calls.
    void SetCursorPos(int sample) override { cursor.push_back(sample); }
    void InvalidateView() override { log.push_back("InvalidateView"); }

    int viewFirst = 0, viewLast = 0, selFirst = -1, selLast = -1;
    std::vector<std::string> log;
    std::vector<int> cursor;   // SetCursorPos calls
};

// The windows as the logic sees them, recording every request. Work posted to
// the user-interface thread waits in a queue until RunPosted.
class RecordingShell : public IAppShell {
public:
    void SetRegistryKey(const char* vendor) override { Log(std::string("SetRegistryKey(") + vendor + ")"); }
    bool CreateMainWindow() override
    {
        Log("CreateMainWindow");
        // HasMainWindow and ActiveWaveView read this flag, so setting canCreate to false makes all
        // three report a missing window.
        mainWindow = canCreate;
        return canCreate;
    }
    bool HasMainWindow() override { return mainWindow; }
    void ShowMainWindow() override { Log("ShowMainWindow"); }
    void SetMainWindowTitle(const char* title) override { Log(std::string("SetMainWindowTitle(") + title + ")"); }
    void RestoreAndRaiseMainWindow() override { Log("RestoreAndRaiseMainWindow"); }
    // The view belongs to the shell and must not be deleted by the caller.
    IWaveViewPort* ActiveWaveView() override { return mainWindow && hasView ? &view : nullptr; }
    void SetPlayingState(bool playing) override { playingStates.push_back(playing); }
    void UpdateSelectionPanes(int first, int last) override { panes.push_back({first, last}); }
    void PackContentsInfo(ContentsInfoRecord* record) override
    {
        Log("PackContentsInfo");
        // Only this field is written; the others keep what the caller put there.
        record->codeType = kCodeTypeLatin1;
    }
    // Depth is back at 0 once each Begin has had its End, while the count only grows: one finished
    // wait leaves depth 0 and count 1.
    void BeginWaitCursor() override { ++waitDepth; ++waitCount; }
    void EndWaitCursor() override { --waitDepth; }
    void PostToUiThread(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        m_posted.push_back(std::move(work));
    }
    // Runs what was posted so far, in order; the number run.
    int RunPosted()
    {
        int n = 0;
        // Work is taken one item at a time and run after the lock is released, since an item that
        // posts again would otherwise deadlock on the mutex. Such new items run in the same call:
        // with two queued and the first posting a third, the result is 3.
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(m_postLock);
                if (m_posted.empty())
                    return n;
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
            work();
            ++n;
        }
    }
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // logging.
    std::vector<std::string> Log() const
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        return m_log;
    }

    bool canCreate = true;
    bool mainWindow = false;
    bool hasView = true;
    int waitDepth = 0;
    int waitCount = 0;
    RecordingView view;
    std::vector<bool> playingStates;
    std::vector<std::pair<int, int>> panes;

private:
    void Log(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_log.push_back(entry);
    }
    mutable std::mutex m_logLock;
    std::vector<std::string> m_log;
    std::mutex m_postLock;
    std::deque<std::function<void()>> m_posted;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvk-app-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why pattern is a writable string and is
        // stored only after success.
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        else
            ADD_FAILURE() << "no temporary folder";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // A test may have taken away write permission on the folder, which would block deleting
        // its entries. The error_code overloads report through ignored and don't throw filesystem
        // errors out of the destructor.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = File(name);
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned. An existing file of that name is overwritten.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path;
    }

private:
    std::string m_path;
};

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take raw bytes without skipping whitespace. A file that can't be
    // opened gives an empty vector, just as an empty file does.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace apptest
