// CWinApp: registration of the application object, module names, start-up and help.
#include "win_app.h"

#include <string>

namespace {
// Keeps the one registered application object and runs the program around it. AfxWinMain records
// the module and paths first, so InitInstance can rely on them, then enters the message loop or
// goes straight to exit processing.
CWinApp* g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const wchar_t* appName) : m_appName(appName) {
    if (g_app == nullptr) {
        g_app = this;
    }
}

CWinApp::~CWinApp() {
    // Destroying an object that was never registered must leave the registered one in place.
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetResourceHandle() {
    // Until SetModule has run, the executable's own module stands in.
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleW(nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    MSG msg{};
    // Both WM_QUIT (0) and an error (-1) end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

void CWinApp::SetRegistryKey(const wchar_t* key) { m_registryKey = key; }

void CWinApp::SetModule(HINSTANCE module) {
    m_hInstance = module;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        // A truncated path returns the full buffer size, so only a smaller length means it fitted;
        // otherwise the buffer doubles, 260 to 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // With no separator, npos + 1 wraps to 0 and the name starts at the beginning.
    const std::size_t nameStart = path.find_last_of(L"\\/") + 1;
    const std::size_t dot = path.rfind(L'.');
    // A dot in a directory is no extension: in C:\a.b\tool the dot is at 4 and the name starts at
    // 7.
    const bool hasExtension = dot != std::wstring::npos && dot >= nameStart;
    if (m_appName.IsEmpty()) {
        m_appName = std::wstring_view(path).substr(
            nameStart, (hasExtension ? dot : path.size()) - nameStart);
    }
    m_helpFilePath = (hasExtension ? path.substr(0, dot) : path) + L".HLP";
}

void CWinApp::OnHelp() {
    const CWnd* mainWnd = AfxGetMainWnd();
    WinHelp(mainWnd ? mainWnd->GetHelpContext() : 0, HELP_CONTEXT);
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
    const CWnd* mainWnd = AfxGetMainWnd();
    ::WinHelpW(mainWnd ? mainWnd->m_hWnd : nullptr, m_helpFilePath, command, data);
}

int AfxWinMain(HINSTANCE module) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    app->SetModule(module);
    // ExitInstance runs on this path too, and its result becomes the exit code.
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}
