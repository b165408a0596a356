// CDialog: creation from the template resource, centring, the modal loop and OK/Cancel.
#include "dialog.h"

#include "win_app.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnPaint() { Default(); }

void CDialog::EndDialog(int result) {
    m_modalResult = result;
    m_continueModal = false;
    // EndDialog may run inside a sent message, which GetMessage dispatches without returning;
    // a posted message makes the loop look at the flag again.
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

INT_PTR CDialog::DoModal() {
    const HINSTANCE module = AfxGetResourceHandle();
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(m_templateId), RT_DIALOG);
    const HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(loaded ? ::LockResource(loaded) : nullptr);
    if (dialogTemplate == nullptr) {
        return -1;
    }

    const HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
    const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disableOwner) {
        ::EnableWindow(owner, FALSE);
    }

    m_modalResult = -1;
    m_continueModal = true;
    const HWND hwnd = ::CreateDialogIndirectParamW(module, dialogTemplate, owner,
                                                   &CDialog::StartupDialogProc,
                                                   reinterpret_cast<LPARAM>(this));
    if (hwnd != nullptr) {
        RunModalLoop();
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        ::DestroyWindow(hwnd);
    }

    if (disableOwner) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    return m_modalResult;
}

// The dialog manager calls this for every message; once WM_INITDIALOG has bound the object, the
// window proc is ours and this only says "not handled", leaving default dialog behaviour.
INT_PTR CALLBACK CDialog::StartupDialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (dialog == nullptr || dialog->m_hWnd != nullptr) {
        return FALSE;
    }
    dialog->SubclassWindow(hwnd);
    dialog->CenterOnOwnerOrWorkArea();
    return dialog->OnInitDialog();
}

// A template without DS_CENTER opens where it says (0, 0 here); like other frameworks, ours
// centres a modal dialog: on its owner, or on the work area of its monitor when it has none.
void CDialog::CenterOnOwnerOrWorkArea() {
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    RECT area{};
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    // Keep the title bar reachable when the dialog is larger than the area.
    x = x < area.left ? area.left : x;
    y = y < area.top ? area.top : y;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CDialog::IsHelpKey(const MSG& msg) const {
    return msg.message == WM_KEYDOWN && msg.wParam == VK_F1 &&
           (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd));
}

void CDialog::RunModalLoop() {
    MSG msg{};
    while (m_continueModal) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Someone asked the thread to quit: close the dialog and pass the request on.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_modalResult = IDCANCEL;
            break;
        }
        if (got == -1) {
            break;
        }
        if (IsHelpKey(msg)) {
            CWnd* target = AfxGetMainWnd() ? AfxGetMainWnd() : this;
            ::SendMessageW(target->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
            continue;
        }
        if (!::IsDialogMessageW(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}
