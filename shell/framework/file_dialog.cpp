// CFileDialog: fills the OPENFILENAMEW and shows the dialog, owned by the main window.
#include "file_dialog.h"

#include <cwchar>

#include "win_app.h"

// Prepares an OPENFILENAMEW in the constructor and passes it to the system's open or save dialog
// in DoModal. The structure points at the object's own name buffer and at the caller's extension
// and filter strings, which must therefore stay alive until DoModal returns.
CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension,
                         const wchar_t* fileName, DWORD flags, const wchar_t* filter,
                         CWnd* parent, DWORD structSize)
    : m_openFileDialog(openFileDialog), m_parent(parent) {
    m_ofn.lStructSize = structSize != 0 ? structSize : sizeof(OPENFILENAMEW);
    m_ofn.lpstrFile = m_fileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrDefExt = defaultExtension;
    m_ofn.lpstrFilter = filter;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = &CFileDialog::HookProc;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (fileName != nullptr) {
        // Copying at most 259 characters leaves the last element of the zeroed buffer as the
        // terminator.
        std::wcsncpy(m_fileName, fileName, MAX_PATH - 1);
    }
}

INT_PTR CFileDialog::DoModal() {
    // An owner the caller has put in m_ofn wins, then the parent, then the main window as it is
    // now.
    if (m_ofn.hwndOwner == nullptr) {
        CWnd* owner = m_parent ? m_parent : AfxGetMainWnd();
        m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
    }
    const BOOL chosen = m_openFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    }
    return 0;
}
