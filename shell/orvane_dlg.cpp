// COrvaneDlg: icon, painting when minimised, the file-open dialog, drops, the archives of the
// command line, and the unpack call.
#include "orvane_dlg.h"

#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "crc32.h"
#include "diagnostics.h"
#include "messages.h"
#include "utf16_text.h"
#include "failed_entries.h"
#include "folder_window.h"
#include "icon_origin.h"
#include "one_folder.h"
#include "system_path.h"
#include "system_reason.h"
#include "unpack_archive.h"

namespace {

// Every warning of the dialog: a modal box owned by it, caption "오류", one OK, the warning icon.
// The archive's name stands on the line under the warning's first, so that each of several
// boxes (a drop of many archives) says which archive it is about.
void ShowWarningBox(CWnd& owner, std::wstring text, const std::filesystem::path& archive) {
    const std::size_t firstLineEnd = std::min(text.find(L'\n'), text.size());
    text.insert(firstLineEnd, L"\n" + archive.filename().native());
    owner.MessageBox(text.c_str(), orvane::kWarningCaptionWide.data(), MB_OK | MB_ICONWARNING);
}

// The driver's two platform operations, carried out on the dialog, and the entries that failed.
class DialogUnpackPlatform final : public orvane::UnpackPlatform {
public:
    DialogUnpackPlatform(CWnd& owner, std::filesystem::path archive) : m_owner(owner), m_archive(std::move(archive)) {}

    // The warning, and under it the system's reason when the file could not be read at all
    // (a path from the command line may name a file that is gone).
    void ShowWarning(orvane::UnpackWarning warning, const std::filesystem::path& archive,
                     const std::error_code& reason) override {
        std::wstring text(orvane::WarningTextWide(warning));
        if (reason) {
            text += L"\n\n" + orvane::platform::SystemReasonWide(reason) + L".";
        }
        ShowWarningBox(m_owner, std::move(text), archive);
        m_warned = true;
    }

    std::error_code CreateFolder(const std::filesystem::path& folder) override {
        return orvane::MakeOneFolder(folder);
    }

    void OnEntryDone(const orvane::EntryOutcome& outcome) override { m_failed.Add(outcome); }
    // Each entry's data is compared with its stored CRC-32 as it is written; a damaged entry's
    // file stays, and the box names it apart from the entries that could not be written.
    orvane::ChecksumUpdate Checksum() const override { return &orvane::platform::Crc32Update; }
    void OnChecksumMismatch(const orvane::ChecksumMismatch& mismatch) override { m_failed.AddDamaged(mismatch); }
    void OnArchiveFailed(const orvane::ArchiveFailure& failure) override { m_failed.SetArchiveFailure(failure); }
    // The file ends before the archive it declares: the warning says where and what it cost, in
    // the command line's words (its Korean), above the names of the entries it took.
    void OnArchiveCut(const orvane::CutSummary& cut) override {
        orvane::report::UseKoreanMessages(true);
        const std::u16string line = orvane::platform::Utf8ToUtf16Replacing(orvane::report::CutText(cut));
        m_failed.SetCut(std::wstring(line.begin(), line.end()));
    }

    // After the archive: one box for all the entries that could not be written.
    void ShowFailedEntries() {
        if (m_failed.Count() > 0 || m_failed.DamagedCount() > 0 || m_failed.ArchiveFailed() || m_failed.Cut()) {
            ShowWarningBox(m_owner, m_failed.WarningText(), m_archive);
            m_warned = true;
        }
    }

    bool Warned() const { return m_warned; }

private:
    CWnd& m_owner;
    std::filesystem::path m_archive;
    FailedEntries m_failed;
    bool m_warned = false;
};

// One filter: description, pattern, and the empty string that ends the list.
constexpr wchar_t kArchiveFilter[] = L"HV3 파일\0*.hv3\0";
// Says what the window is for: the archive to be unpacked, as the button that opens it says.
constexpr wchar_t kFileDialogTitle[] = L"풀 HV3 파일 찾기";

}  // namespace

BEGIN_MESSAGE_MAP(COrvaneDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BROWSE_UNPACK, &COrvaneDlg::OnBnClickedUnpack)
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_ORVANE_UNPACK_START, &COrvaneDlg::OnUnpackStartPaths)
END_MESSAGE_MAP()

COrvaneDlg::COrvaneDlg(CWnd* parent)
    : CDialog(IDD, parent),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_ORVANE))) {}

COrvaneDlg::~COrvaneDlg() = default;

BOOL COrvaneDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    if (!m_start.paths.empty()) {
        // After the dialog has shown itself, so the warnings have their owner on screen.
        ::PostMessageW(m_hWnd, WM_ORVANE_UNPACK_START, 0, 0);
    }
    return TRUE;
}

void COrvaneDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT client{};
    GetClientRect(&client);
    const POINT origin =
        IconDrawOrigin(client, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    dc.DrawIcon(origin.x, origin.y, m_hIcon);
}

HCURSOR COrvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void COrvaneDlg::OnBnClickedUnpack() {
    CFileDialog fileDialog(TRUE);
    wchar_t path[MAX_PATH] = {};
    fileDialog.m_ofn.lpstrFilter = kArchiveFilter;
    fileDialog.m_ofn.lpstrTitle = kFileDialogTitle;
    fileDialog.m_ofn.Flags |= OFN_FILEMUSTEXIST;
    fileDialog.m_ofn.lpstrFile = path;
    if (fileDialog.DoModal() == IDOK) {
        UnpackHv3(CString(path));
    }
}

void COrvaneDlg::OnDropFiles(HDROP drop) {
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        // Each path at its own length: a dropped path may be longer than MAX_PATH.
        std::wstring path(::DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, index, path.data(), static_cast<UINT>(path.size())));
        UnpackHv3(CString(path.c_str()));
    }
    Default();
}

// The archives Explorer (or a command line) handed over, in their order, exactly as a drop
// would unpack them. When none needed a warning there is nothing left to do here: the dialog
// closes, after opening the output folders for "open". Otherwise it stays, as after a drop.
LRESULT COrvaneDlg::OnUnpackStartPaths(WPARAM, LPARAM) {
    const StartRequest request = std::exchange(m_start, {});
    bool clean = true;
    for (const std::wstring& path : request.paths) {
        clean = UnpackShowingWarnings(CString(path)) && clean;
    }
    // Each output folder once, in the order of the archives.
    std::vector<std::wstring> folders;
    for (const std::wstring& path : request.paths) {
        const std::wstring folder = OutputFolderOf(path);
        std::error_code error;
        // A path the unpack passed over in silence has made no folder: nothing to show.
        clean = clean && std::filesystem::is_directory(orvane::SystemPathForm(folder), error);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    if (!clean) {
        return 0;
    }
    if (request.after == AfterUnpack::ShowFolders) {
        for (const std::wstring& folder : folders) {
            ShowFolderWindow(m_hWnd, folder);
        }
    }
    EndDialog(IDOK);
    return 0;
}

void COrvaneDlg::UnpackHv3(CString path) { UnpackShowingWarnings(path); }

bool COrvaneDlg::UnpackShowingWarnings(const CString& path) {
    DialogUnpackPlatform platform(*this, path.Native());
    orvane::UnpackOptions options;
    options.workers = 0;  // as many threads as the machine has CPUs, at most 4
    orvane::UnpackHv3(path.Native(), platform, options);
    platform.ShowFailedEntries();
    return !platform.Warned();
}
