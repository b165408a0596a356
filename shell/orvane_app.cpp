// COrvaneApp: common controls, the modal main dialog with the archives of the command line, and
// false so that no message loop runs.
#include "orvane_app.h"

#include <commctrl.h>

#include "orvane_dlg.h"
#include "start_request.h"

BEGIN_MESSAGE_MAP(COrvaneApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

COrvaneApp::COrvaneApp() = default;

COrvaneApp::~COrvaneApp() = default;

BOOL COrvaneApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    SetRegistryKey(kOrvaneRegistryKey);

    COrvaneDlg dialog;
    dialog.SetStartRequest(StartRequestOfThisProcess());
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
