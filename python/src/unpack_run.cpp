// An archive unpacked for Python: the driver on a thread of its own, the caller free to answer
// signals and show progress, the outcome as paths and the command line's lines.
#include "unpack_run.h"

#include <optional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "archive_handle.h"
#include "crc32.h"
#include "diagnostics.h"
#include "messages.h"
#include "output_path.h"
#include "system_copy.h"
#include "unpack_archive.h"

namespace orvane::python {

namespace {

// Gathers what the driver reports, worded as the command line words it.
class CollectingPlatform final : public UnpackPlatform {
public:
    CollectingPlatform(const UnpackRequest& request, UnpackProgress& progress, UnpackResult& result)
        : m_request(request), m_progress(progress), m_result(result) {}

    void ShowWarning(UnpackWarning warning, const std::filesystem::path&, const std::error_code& reason) override {
        Add(CapturedLines([&](std::FILE* out) { report::PrintWarning(out, warning, m_request.shown, reason); }));
    }
    void ShowRefusal(UnpackWarning warning, const std::filesystem::path&, const std::error_code& reason,
                     RefusalCause cause) override {
        Add(CapturedLines([&](std::FILE* out) { report::PrintRefusal(out, warning, m_request.shown, reason, cause); }));
    }
    // The folder with whichever of its parents are missing, as `unpack -o DIR` makes DIR.
    std::error_code CreateFolder(const std::filesystem::path& folder) override {
        // The error_code overload reports a failure by value instead of throwing; a folder that is
        // already there is no error.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        return error;
    }
    void OnArchiveOpened(std::uint64_t totalBytes) override { m_progress.total = totalBytes; }
    void OnBytesWritten(std::size_t bytes) override {
        m_progress.done += bytes;
        // Remembers what the blocks have already added to the progress, so that OnEntryDone adds
        // only the rest.
        m_blocksSeen += bytes;
    }
    void OnArchiveCut(const CutSummary& cut) override {
        // Kept because OnEntryDone words later entries by it; an entry reported before the cut is
        // printed as it stands.
        m_cut = cut;
        Add(CapturedLines([&](std::FILE* out) { report::PrintCut(out, m_request.shown, cut); }));
    }
    void OnEntryDone(const EntryOutcome& outcome) override {
        if (outcome.fate == EntryFate::NotChosen) {
            return;
        }
        if (outcome.fate == EntryFate::Written || outcome.fate == EntryFate::Kept) {
            if (const std::optional<NativeString> relative = RelativeOutputPath(outcome.name)) {
                m_result.written.push_back((m_request.folder / *relative).native());
            }
            // Several workers tell no blocks, only whole entries.
            const auto written = static_cast<std::uint64_t>(outcome.bytesWritten);
            // Tops the progress up to the entry's full size: 10000 bytes with no blocks seen add
            // 10000, while blocks of 4096, 4096 and 1808 have added them already and leave
            // nothing. A kept file adds nothing here.
            if (outcome.fate == EntryFate::Written && written > m_blocksSeen) {
                m_progress.done += written - m_blocksSeen;
            }
            m_blocksSeen = 0;
            return;
        }
        const EntryOutcome explained = m_cut ? ExplainedByCut(outcome, *m_cut) : outcome;
        // As on the command line, the cut's own line counts what it cost (archive.cut names them).
        if (m_cut && LostToCut(explained, *m_cut)) {
            return;
        }
        Add(CapturedLines([&](std::FILE* out) { report::PrintEntryProblem(out, m_request.shown, explained); }));
    }
    void OnArchiveFailed(const ArchiveFailure& failure) override {
        Add(CapturedLines([&](std::FILE* out) {
            report::PrintArchiveFailure(out, m_request.shown, failure, failure.folder);
        }));
    }
    void OnIncludeUnmatched(std::u16string_view pattern) override {
        Add(CapturedLines([&](std::FILE* out) {
            report::PrintArchiveItemLine(out, m_request.shown, pattern, _("no entry matches"));
        }));
    }
    const RangeCopier* SystemCopier() const override { return platform::SystemRangeCopier(); }
    // Null leaves the entries unchecked, which also lets CopyInPieces use a kernel copier; with a
    // checksum it reads and sums the bytes in this process instead.
    ChecksumUpdate Checksum() const override { return m_request.verify ? &platform::Crc32Update : nullptr; }
    void OnChecksumMismatch(const ChecksumMismatch& mismatch) override {
        Add(CapturedLines([&](std::FILE* out) { report::PrintChecksumMismatch(out, m_request.shown, mismatch); }));
    }

private:
    void Add(std::vector<std::string> lines) {
        for (std::string& line : lines) {
            m_result.problems.push_back(std::move(line));
        }
    }

    const UnpackRequest& m_request;
    UnpackProgress& m_progress;
    UnpackResult& m_result;
    std::optional<CutSummary> m_cut;
    std::uint64_t m_blocksSeen = 0;
};

}  // namespace

UnpackResult RunUnpack(const UnpackRequest& request, UnpackProgress& progress, const std::function<bool()>& wait) {
    // The worker and its platform hold references to the locals here, so the thread is joined
    // before the function returns and they go out of scope.
    UnpackResult result;
    StopFlag stop{false};
    bool finished = false;
    std::mutex lock;
    std::condition_variable ended;
    UnpackOptions options;
    options.outputFolder = request.folder;
    options.stopRequested = &stop;
    options.includes = request.includes;
    options.excludes = request.excludes;
    options.keepOldFiles = request.keep;
    options.workers = request.workers;
    options.salvageCut = true;
    std::thread worker([&] {
        CollectingPlatform platform(request, progress, result);
        UnpackHv3(request.archive, platform, options);
        // Set under the lock, so the change cannot fall between the waiter's look at finished and
        // its sleep, which would lose the wake-up.
        const std::lock_guard guard(lock);
        finished = true;
        ended.notify_all();
    });
    for (;;) {
        {
            // The lock is held only for this wait and is released before wait() runs, so a slow
            // callback does not keep the worker from marking its end.
            std::unique_lock guard(lock);
            // True as soon as finished is set, even if that was before the wait began; false after
            // 10 ms without it, so an unpack of about 35 ms calls wait() about three times.
            if (ended.wait_for(guard, std::chrono::milliseconds(10), [&] { return finished; })) {
                break;
            }
        }
        if (!wait()) {
            stop = true;
            // The worker does not write this member, so no lock is needed. It records the request
            // and stays true even if the unpack was just ending.
            result.stopped = true;
            break;
        }
    }
    // The join orders the worker's writes to result before this thread reads them; after a stop it
    // also waits for the driver to return.
    worker.join();
    return result;
}

}  // namespace orvane::python
