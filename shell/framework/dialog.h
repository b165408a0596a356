// CDialog: a dialog from a template, run modally by our own loop (F1 becomes the help command).
#pragma once

#include "wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Shows the dialog and returns once it has been closed: the value given to EndDialog, or
    // -1 when the window could not be created. The window no longer exists on return.
    virtual INT_PTR DoModal();
    // Called while the dialog is still hidden; true lets the dialog manager focus the first
    // control with a tab stop.
    virtual BOOL OnInitDialog();
    void EndDialog(int result);

    UINT GetTemplateId() const { return m_templateId; }
    DWORD GetHelpContext() const override { return HID_BASE_RESOURCE + m_templateId; }

protected:
    virtual void OnOK();
    virtual void OnCancel();
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK StartupDialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);
    void CenterOnOwnerOrWorkArea();
    void RunModalLoop();
    bool IsHelpKey(const MSG& msg) const;

    UINT m_templateId;
    CWnd* m_parent;
    bool m_continueModal = false;
    INT_PTR m_modalResult = -1;
};
