// COrvaneDlg: the main dialog; the browse button and dropped files each end in UnpackHv3.
#pragma once

#include "framework/framework.h"
#include "resource.h"

class COrvaneDlg : public CDialog {
public:
    enum { IDD = IDD_ORVANE_DIALOG };

    explicit COrvaneDlg(CWnd* parent = nullptr);
    ~COrvaneDlg() override;

    // Unpacks one archive beside itself; warnings are message boxes owned by this dialog.
    void UnpackHv3(CString path);

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedUnpack();
    void OnDropFiles(HDROP drop);

    // Shared icon from the resources: valid for the whole run, never destroyed.
    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()
};
