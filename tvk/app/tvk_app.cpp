// The application object: start-up, shut-down and the middleware's binding.
// Commands and the data source are in tvk_app_commands.cpp.
#include "tvk/app/tvk_app.h"

#include <dlfcn.h>

#include <clocale>
#include <cstring>

#include "tvk/app/message_box.h"
#include "tvk/res/string_table.h"

std::atomic<CTVKApp*> g_pApp{nullptr};

namespace {

// Stands in for the windows until the application has a shell: no main window.
class CNoShell final : public IAppShell {
public:
    void SetRegistryKey(const char*) override {}
    bool CreateMainWindow() override { return false; }
    bool HasMainWindow() override { return false; }
    void ShowMainWindow() override {}
    void SetMainWindowTitle(const char*) override {}
    void RestoreAndRaiseMainWindow() override {}
    IWaveViewPort* ActiveWaveView() override { return nullptr; }
    void SetPlayingState(bool) override {}
    void UpdateSelectionPanes(int, int) override {}
    void PackContentsInfo(ContentsInfoRecord*) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void PostToUiThread(std::function<void()>) override {}
};

CNoShell g_noShell;

constexpr char kMissingControlMessage[] = "Error : GetProcAddress [Tnb_Stm_Control]";

}  // namespace

CTVKApp::CTVKApp()
    : m_hMiddleware(nullptr), m_bPlaying(0), m_nSelStart(-1), m_nSelEnd(-1), m_nPlayCursor(-1), m_tnb{},
      m_pShell(nullptr), m_strMiddleware(kMiddlewareLibrary), m_strInstanceFolder(CSingleInstance::DefaultFolder())
{
}

CTVKApp::~CTVKApp()
{
    CTVKApp* self = this;
    g_pApp.compare_exchange_strong(self, nullptr);
}

void CTVKApp::AttachShell(IAppShell* shell) { m_pShell = shell; }

void CTVKApp::SetMiddlewareLibrary(std::string name) { m_strMiddleware = std::move(name); }

void CTVKApp::SetInstanceFolder(std::string folder) { m_strInstanceFolder = std::move(folder); }

IAppShell& CTVKApp::Shell() const { return m_pShell ? *m_pShell : g_noShell; }

bool CTVKApp::InitInstance()
{
    // One copy per user: a later one asks the running copy to come to the front
    // (when its window is up) and ends without a word.
    m_pInstance = std::make_unique<CSingleInstance>(m_strInstanceFolder, tvkres::kInstanceName);
    if (!m_pInstance->Acquire()) {
        m_pInstance->AskRunningToRaise();
        return false;
    }
    if (!LoadMiddleware() || !InitMiddleware()) {
        ShowMessageBox(tvkres::LoadString(tvkres::IDS_CANNOT_LOAD_DLL), MessageIcon::kError);
        return false;
    }
    IAppShell& shell = Shell();
    shell.SetRegistryKey(tvkres::kProfileVendor);
    if (!shell.CreateMainWindow())
        return false;
    shell.ShowMainWindow();
    // From here on multibyte text of the contents information follows the
    // user's locale.
    std::setlocale(LC_CTYPE, "");
    g_pApp.store(this);
    m_bPlaying = 0;
    m_nSelStart = -1;
    m_nSelEnd = -1;
    shell.SetMainWindowTitle(tvkres::kAppTitle);
    // Marking the window: from now on a later copy can reach this one.
    m_pInstance->Listen([this] { Shell().PostToUiThread([this] { Shell().RestoreAndRaiseMainWindow(); }); });
    return true;
}

int CTVKApp::ExitInstance()
{
    // No later copy may ask for a window that is going away.
    if (m_pInstance)
        m_pInstance->StopListening();
    if (m_hMiddleware) {
        m_player.Unbind();
        if (m_tnb.Terminate() >= 0)
            m_tnb.EmuTerminate();
        ::dlclose(m_hMiddleware);
        m_hMiddleware = nullptr;
    }
    return 0;
}

bool CTVKApp::LoadMiddleware()
{
    m_hMiddleware = ::dlopen(m_strMiddleware.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hMiddleware)
        return false;
    const char* missing = BindTnbFunctions(m_hMiddleware, &m_tnb);
    if (!missing)
        return true;
    ::dlclose(m_hMiddleware);
    m_hMiddleware = nullptr;
    if (std::strcmp(missing, "Tnb_Stm_Control") == 0)
        ShowMessageBox(kMissingControlMessage, MessageIcon::kWarning);
    return false;
}

bool CTVKApp::InitMiddleware()
{
    // Nothing is undone when a later step fails: ExitInstance terminates what
    // was initialised.
    const TnbEmuInitRecord record = MakeEmuInitRecord();
    if (m_tnb.EmuInitialize(0, &record, 0, 0, 0, 0) < 0)
        return false;
    if (m_tnb.EmuSetInfo(1, 0, 0) < 0)
        return false;
    if (m_tnb.Initialize() < 0)
        return false;
    if (m_tnb.DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT, 0, 0) < 0)
        return false;
    m_player.Bind(&m_tnb.stream);
    return true;
}

void CTVKApp::OnMainWindowClosing()
{
    if (m_player.StreamHandle() >= 0)
        m_player.Stop();
}
