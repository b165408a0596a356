// CWnd: message dispatch through the map, default processing and the few wrappers the shell uses.
#include "wnd.h"

#include <shellapi.h>

#include "win_app.h"

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    if (m_hWnd != nullptr && m_superProc != nullptr) {
        Unsubclass();
    }
}

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    return ::MessageBoxW(m_hWnd, text, caption, type);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SubclassWindow(HWND hwnd) {
    m_hWnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_superProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
}

void CWnd::Unsubclass() {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    m_superProc = nullptr;
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* wnd = reinterpret_cast<CWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (wnd == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
        }
        wnd->Unsubclass();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers may run a message loop (a message box), so the message in hand nests.
    const MSG outer = m_currentMessage;
    m_currentMessage = MSG{m_hWnd, message, wParam, lParam, 0, {}};

    LRESULT result = 0;
    bool handled = false;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, result);
    } else if (const MessageMapEntry* entry = FindMessageEntry(message, 0, 0)) {
        result = entry->thunk(*this, wParam, lParam);
        handled = true;
    }
    if (!handled) {
        result = DefWindowProc(message, wParam, lParam);
    }

    m_currentMessage = outer;
    return result;
}

// Commands go to this window's map first, then to the application's, as in any framework where
// the application owns the commands that no window claims (help, above all).
bool CWnd::OnCommand(WPARAM wParam, LRESULT& result) {
    const UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    if (code == 1 && m_currentMessage.lParam == 0) {
        code = 0;
    }
    result = 0;
    if (OnCmdMsg(id, code)) {
        return true;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code);
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_currentMessage.message, m_currentMessage.wParam,
                         m_currentMessage.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = m_superProc
                               ? ::CallWindowProcW(m_superProc, m_hWnd, message, wParam, lParam)
                               : ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    // Whoever receives a drop owns its data; once default processing is done nothing can use
    // the handle again, so it is released here rather than leaked once per drop.
    if (message == WM_DROPFILES) {
        ::DragFinish(reinterpret_cast<HDROP>(wParam));
    }
    return result;
}
