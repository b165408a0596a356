// CWinApp: the one application object, its start-up and the help command.
#pragma once

#include <windows.h>

#include "afx_string.h"
#include "cmd_target.h"
#include "wnd.h"

class CWinApp : public CCmdTarget {
public:
    // The first application object constructed becomes the application; no name means the
    // executable's base name.
    explicit CWinApp(const wchar_t* appName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    ~CWinApp() override;

    // False ends the program without a message loop.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // Only remembers the key: the framework would keep settings under it, and nothing here does.
    void SetRegistryKey(const wchar_t* key);

    // ID_HELP: asks the help file for the main window's context.
    void OnHelp();
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);

    // Module, names and paths, filled in by AfxWinMain before InitInstance.
    void SetModule(HINSTANCE module);

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CString m_appName;
    CString m_registryKey;
    CString m_helpFilePath;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetResourceHandle();

// The program's whole run: start-up, the loop if InitInstance wants one, exit processing.
int AfxWinMain(HINSTANCE module);
