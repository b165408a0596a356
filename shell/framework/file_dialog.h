// CFileDialog: the platform's file-open (or save) dialog around an OPENFILENAMEW.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include "wnd.h"

class CFileDialog {
public:
    // Fills m_ofn; callers may change it before DoModal. The Explorer style and a hook are
    // always added, and the file name goes to a 260-character buffer of the object's own.
    explicit CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension = nullptr,
                         const wchar_t* fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const wchar_t* filter = nullptr, CWnd* parent = nullptr,
                         DWORD structSize = 0);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    virtual ~CFileDialog() = default;

    // IDOK when the user chose a file (its path is then in *m_ofn.lpstrFile); IDCANCEL on
    // cancel or failure.
    virtual INT_PTR DoModal();

    OPENFILENAMEW m_ofn{};

private:
    // The hook keeps the OPENFILENAMEW it was shown with in its dialog's DWLP_USER slot.
    static UINT_PTR CALLBACK HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    BOOL m_openFileDialog;
    CWnd* m_parent;
    wchar_t m_fileName[MAX_PATH] = {};
};
