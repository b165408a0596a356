// What the main dialog must show, and a check of a dialog that runs in another process (an
// installed Orvane.exe, the 32-bit program under emulation) against a copy that this program
// makes from the same template, so that the session's fonts and metrics cancel out.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "resource.h"
#include "window_probe.h"

namespace orvane::testing {

struct ExpectedControl {
    const wchar_t* className;
    int id;
    const wchar_t* text;
    LONG style;
};

// The template's controls in their order, which is the dialog's z-order.
inline const ExpectedControl kMainDialogControls[] = {
    {L"Static", -1, L"** HV3 파일을 끌어오면 바로 풀어줌", 0x50020001},
    {L"Static", -1, L"만든이: Orvane 개발팀", 0x50020001},
    {L"Static", -1, L"http://orvane.example.org", 0x50020001},
    {L"Button", IDC_BROWSE_UNPACK, L"찾아서 풀기", 0x50010000},
    {L"Button", IDOK, L"끝내기", 0x50010000},
};

// The dialog manager marks the focused push button as the default one while it has the focus;
// the template gives both buttons the plain style.
inline LONG TemplateStyle(HWND control) {
    LONG style = ::GetWindowLongW(control, GWL_STYLE);
    if (::GetDlgCtrlID(control) == IDC_BROWSE_UNPACK) {
        style &= ~BS_DEFPUSHBUTTON;
    }
    return style;
}

inline RECT ClientRectIn(HWND parent, HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The dialog's children are the template's controls, in its order, with its classes, ids,
// texts and styles.
inline void ExpectTemplateControls(const std::vector<HWND>& children) {
    ASSERT_EQ(children.size(), std::size(kMainDialogControls));
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ExpectedControl& want = kMainDialogControls[i];
        EXPECT_EQ(ClassName(children[i]), want.className) << i;
        EXPECT_EQ(::GetDlgCtrlID(children[i]), want.id) << i;
        EXPECT_EQ(WindowText(children[i]), want.text) << i;
        EXPECT_EQ(TemplateStyle(children[i]), want.style) << i;
    }
}

inline INT_PTR CALLBACK InertDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A hidden copy of dialog 102 made from this program's own resources.
class ReferenceDialog {
public:
    ReferenceDialog()
        : m_hwnd(::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ORVANE_DIALOG),
                                      nullptr, InertDialogProc, 0)) {
        if (m_hwnd != nullptr) {
            ::ShowWindow(m_hwnd, SW_HIDE);
        }
    }
    ~ReferenceDialog() {
        if (m_hwnd != nullptr) {
            ::DestroyWindow(m_hwnd);
        }
    }
    ReferenceDialog(const ReferenceDialog&) = delete;
    ReferenceDialog& operator=(const ReferenceDialog&) = delete;
    HWND Handle() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// The running dialog has the caption, size, styles, controls, texts and control positions the
// template gives, and sits centred on the work area.
inline void ExpectMainDialogLayout(HWND dialog) {
    ReferenceDialog reference;
    ASSERT_NE(reference.Handle(), nullptr);
    EXPECT_EQ(WindowText(dialog), L"Orvane");

    RECT want{}, got{};
    ::GetClientRect(reference.Handle(), &want);
    ::GetClientRect(dialog, &got);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);

    RECT window{}, work{};
    ::GetWindowRect(dialog, &window);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 1);
    EXPECT_EQ(::GetWindowLongW(dialog, GWL_EXSTYLE) & (WS_EX_ACCEPTFILES | WS_EX_APPWINDOW),
              WS_EX_ACCEPTFILES | WS_EX_APPWINDOW);

    const std::vector<HWND> wantChildren = Children(reference.Handle());
    const std::vector<HWND> gotChildren = Children(dialog);
    ExpectTemplateControls(gotChildren);
    ASSERT_EQ(wantChildren.size(), gotChildren.size());
    for (std::size_t i = 0; i < gotChildren.size(); ++i) {
        const RECT wantRect = ClientRectIn(reference.Handle(), wantChildren[i]);
        const RECT gotRect = ClientRectIn(dialog, gotChildren[i]);
        EXPECT_TRUE(::EqualRect(&wantRect, &gotRect))
            << i << ": at " << gotRect.left << "," << gotRect.top << "-" << gotRect.right << ","
            << gotRect.bottom << ", template " << wantRect.left << "," << wantRect.top << "-"
            << wantRect.right << "," << wantRect.bottom;
    }
}

}  // namespace orvane::testing
