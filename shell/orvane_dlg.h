// COrvaneDlg: the main dialog; the browse button, dropped files and the archives of the command
// line each end in UnpackHv3.
#pragma once

#include <string>
#include <vector>

#include "framework/framework.h"
#include "resource.h"
#include "start_request.h"

class COrvaneDlg : public CDialog {
public:
    enum { IDD = IDD_ORVANE_DIALOG };

    explicit COrvaneDlg(CWnd* parent = nullptr);
    ~COrvaneDlg() override;

    // Archives to unpack as soon as the dialog shows, as if they had been dropped on it; once
    // every one is unpacked without a warning, `after` says what follows. Before DoModal.
    void SetStartRequest(StartRequest request) { m_start = std::move(request); }

    // Unpacks one archive beside itself; warnings are message boxes owned by this dialog.
    void UnpackHv3(CString path);

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedUnpack();
    void OnDropFiles(HDROP drop);
    LRESULT OnUnpackStartPaths(WPARAM, LPARAM);

    // Shared icon from the resources: valid for the whole run, never destroyed.
    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()

private:
    // UnpackHv3, and whether it went without a warning box.
    bool UnpackShowingWarnings(const CString& path);

    StartRequest m_start;
};

// Posted to the dialog once it is up, when there are archives from the command line.
inline constexpr UINT WM_ORVANE_UNPACK_START = WM_APP + 1;
