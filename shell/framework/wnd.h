// CWnd: a window handle with a message map; messages reach it through a subclassed window proc.
#pragma once

#include <windows.h>

#include "cmd_target.h"

// The framework's help command, sent by F1 in a dialog and handled by the application.
inline constexpr UINT ID_HELP = 0xE146;
// Help contexts of dialog templates are offset by this, as help files expect.
inline constexpr DWORD HID_BASE_RESOURCE = 0x00020000;

// windows.h maps these names to their A or W form; the members below are our own.
#undef MessageBox
#undef SendMessage
#undef DefWindowProc

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }

    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

    // The help context that F1 asks for while this window is the main window.
    virtual DWORD GetHelpContext() const { return 0; }

    // Handles one message: the map's handler if there is one, default processing otherwise.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    // Default processing of the message being handled now.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Binds this object to `hwnd` and routes the window's messages through WindowProc until
    // WM_NCDESTROY, which unbinds it again.
    void SubclassWindow(HWND hwnd);

    DECLARE_MESSAGE_MAP()

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool OnCommand(WPARAM wParam, LRESULT& result);
    void Unsubclass();

    WNDPROC m_superProc = nullptr;
    MSG m_currentMessage{};
};
