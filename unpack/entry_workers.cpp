// Extracting an archive's entries with a few threads, reported as a single thread would.
#include "entry_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "entry_folders.h"
#include "output_file.h"
#include "range_copier.h"

namespace orvane {

namespace {

// How often the calling thread passes on progress while the workers copy.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// One entry's result, filled by a worker and read by the calling thread once `done` is set.
struct EntrySlot {
    std::atomic<bool> done{false};
    std::unique_ptr<EntryOutcome> notWritten;  // null when the entry was written whole
    std::optional<std::uint32_t> checksum;     // of an entry written whole, when one was asked for
};

// What is shared by the threads of one extraction.
struct Extraction {
    Extraction(const CHv3Reader& reader, const NativeString& outputFolder, const ExtractionPlan& plan,
               const ExtractionSettings& settings, const RangeCopier* copier)
        : reader(reader), outputFolder(outputFolder), plan(plan), settings(settings), copier(copier),
          slots(reader.Entries().size()) {}

    const CHv3Reader& reader;
    const NativeString& outputFolder;
    const ExtractionPlan& plan;
    const ExtractionSettings& settings;
    const RangeCopier* copier;
    std::vector<EntrySlot> slots;
    std::atomic<std::uint32_t> nextUnit{0};
    std::atomic<std::uint64_t> bytesWritten{0};
    std::atomic<bool> doomed{false};  // an entry met a failure that dooms the later ones
    std::mutex mutex;
    std::condition_variable workerFinished;
    unsigned running = 0;  // guarded by mutex
};

// Where a worker puts each finished entry: the outcome, null when it was written whole, and the
// checksum of its data when one was asked for and it was written whole. False to end the
// worker's work.
using EntryDone = std::function<bool(std::uint32_t index, std::unique_ptr<EntryOutcome> notWritten,
                                     std::optional<std::uint32_t> checksum)>;

// The chosen entries of an archive that are on disk: written whole, or kept (-k).
struct EntryTally {
    std::uint32_t onDisk = 0;

    void Count(const std::unique_ptr<EntryOutcome>& notWritten) {
        if (!notWritten || notWritten->fate == EntryFate::Kept) {
            ++onDisk;
        }
    }
};

std::uint32_t ChosenCount(const ExtractionPlan& plan) {
    return static_cast<std::uint32_t>(std::count(plan.chosen.begin(), plan.chosen.end(), true));
}

// The failure of `outcome`, which doomed the later entries, as the archive's.
ArchiveFailure FailureOf(const EntryOutcome& outcome, const ExtractionPlan& plan, const EntryTally& tally) {
    ArchiveFailure failure;
    failure.problem = ProblemForLaterEntries(outcome.osError);
    failure.osError = outcome.osError;
    failure.entries = ChosenCount(plan);
    failure.notWritten = failure.entries - tally.onDisk;
    return failure;
}

// One thread's tools, reused from entry to entry. Units of work come from `nextUnit`; each
// finished entry goes to `done`, a stopped one nowhere (its incomplete file never got a name).
class Worker {
public:
    Worker(const CHv3Reader& reader, const NativeString& outputFolder, const ExtractionPlan& plan,
           const ExtractionSettings& settings, const RangeCopier* copier,
           std::function<void(std::size_t)> observer, const std::atomic<bool>* doomed = nullptr)
        : m_reader(reader), m_plan(plan), m_mode(settings.mode), m_stop(settings.stop), m_copier(copier),
          m_checksum(settings.checksum),
          m_doomed(doomed), m_tree(outputFolder), m_observer(std::move(observer)) {
        m_out.Protect(reader.ArchiveIdentity());
    }

    // False when a stop, an archive failure or `done` ended the work before every unit was done.
    bool Run(std::atomic<std::uint32_t>& nextUnit, const EntryDone& done) {
        const std::vector<std::uint32_t>& starts = m_plan.unitStarts;
        for (;;) {
            const std::uint32_t unit = nextUnit.fetch_add(1, std::memory_order_relaxed);
            if (unit >= m_plan.UnitCount()) {
                return true;
            }
            for (std::uint32_t index = starts[unit]; index < starts[unit + 1]; ++index) {
                if (!m_plan.laterInGroup.empty() && m_plan.laterInGroup[index]) {
                    continue;  // done by the worker of the group's first entry
                }
                for (std::uint32_t member = index; member != kNoEntry; member = NextInGroup(member)) {
                    if (StopRequested(m_stop) || (m_doomed != nullptr && m_doomed->load(std::memory_order_relaxed))) {
                        return false;
                    }
                    std::optional<std::uint32_t> checksum;
                    std::unique_ptr<EntryOutcome> outcome = Unpack(member, checksum);
                    if (outcome && outcome->code == kExtractStopped) {
                        return false;  // its incomplete file was dropped, never named
                    }
                    if (!done(member, std::move(outcome), checksum)) {
                        return false;
                    }
                }
            }
        }
    }

private:
    std::uint32_t NextInGroup(std::uint32_t index) const {
        return m_plan.nextInGroup.empty() ? kNoEntry : m_plan.nextInGroup[index];
    }

// Makes the entry's folders and extracts it; null when it was written whole, and then
    // `checksum` is its data's when one was asked for.
    std::unique_ptr<EntryOutcome> Unpack(std::uint32_t index, std::optional<std::uint32_t>& checksum) {
        const FileEntry& entry = m_reader.Entries()[index];
        if (!m_plan.chosen[index]) {
            auto outcome = std::make_unique<EntryOutcome>(OutcomeFor(entry, index));
            outcome->fate = EntryFate::NotChosen;
            return outcome;
        }
        const NameProblem nameProblem = m_plan.nameProblems[index];
        if (nameProblem != NameProblem::None) {
            auto outcome = std::make_unique<EntryOutcome>(OutcomeFor(entry, index));
            outcome->fate = EntryFate::Skipped;
            outcome->nameProblem = nameProblem;
            return outcome;
        }
        // The path is made from the name as the file system keeps it, so every folder of it is
        // the one the system made, and the name shown for the file is the one on disk.
        EntryFolders folders = m_tree.Enter(NameAsWritten(NameBeforeNul(entry.name)));
        if (folders.problem != FolderProblem::None) {
            auto outcome = std::make_unique<EntryOutcome>(OutcomeFor(entry, index));
            // A linked folder is a trap in the tree, skipped like an unsafe name; anything else
            // kept a wanted file from being written.
            outcome->fate = folders.problem == FolderProblem::Linked ? EntryFate::Skipped : EntryFate::Failed;
            outcome->folderProblem = folders.problem;
            outcome->folder = std::move(folders.folder);
            outcome->osError = folders.error;
            return outcome;
        }
        ExtractionDetail detail;
        std::int32_t code = -1;
        if (const std::error_code error = m_tree.OpenFile(m_out, m_mode.keepExisting)) {
            if (m_mode.keepExisting && OutputFile::AlreadyThere(error)) {
                code = kExtractKeptExisting;
            } else {
                detail.error = error;
            }
        } else {
            code = m_reader.CopyEntry(index, m_out, m_mode, m_buffers,
                                      {&m_observer, m_stop, m_copier, m_checksum, m_doomed != nullptr}, detail);
        }
        if (code == 0) {
            checksum = detail.checksum;
            return nullptr;
        }
        return std::make_unique<EntryOutcome>(CopyOutcome(entry, index, code, detail));
    }

    const CHv3Reader& m_reader;
    const ExtractionPlan& m_plan;
    const ExtractMode m_mode;
    const StopFlag* m_stop;
    const RangeCopier* m_copier;
    const ChecksumUpdate m_checksum;
    const std::atomic<bool>* m_doomed;  // given only to workers of a pool: they copy beside each other
    OutputTree m_tree;
    OutputFile m_out;
    CopyBuffers m_buffers;
    std::function<void(std::size_t)> m_observer;
};

// Hands on one entry's outcome, in table order, then the checksum mismatches its judgement
// makes known (its own, or those held until it showed that the archive stores CRC-32).
void Report(UnpackPlatform& platform, const FileEntry& entry, std::uint32_t index,
            const std::unique_ptr<EntryOutcome>& notWritten, const std::optional<std::uint32_t>& checksum,
            ChecksumJudge* judge) {
    if (notWritten) {
        platform.OnEntryDone(*notWritten);
        return;
    }
    EntryOutcome written = OutcomeFor(entry, index);
    written.bytesWritten = written.bytesDeclared;
    platform.OnEntryDone(written);
    if (judge != nullptr && checksum) {
        for (const ChecksumMismatch& mismatch : judge->Judge(index, entry, *checksum)) {
            platform.OnChecksumMismatch(mismatch);
        }
    }
}

// One worker on the calling thread, reporting each block and each entry as it happens: exactly
// one thread going through the table in order.
ExtractionEnd ExtractInOrder(const CHv3Reader& reader, const NativeString& outputFolder, const ExtractionPlan& plan,
                             const ExtractionSettings& settings, const RangeCopier* copier, UnpackPlatform& platform,
                             ArchiveFailure& failure) {
    Worker worker(reader, outputFolder, plan, settings, copier,
                  [&platform](std::size_t bytes) { platform.OnBytesWritten(bytes); });
    std::atomic<std::uint32_t> nextUnit{0};
    EntryTally tally;
    bool failed = false;
    const bool complete =
        worker.Run(nextUnit, [&](std::uint32_t index, std::unique_ptr<EntryOutcome> notWritten,
                                 std::optional<std::uint32_t> checksum) {
            if (notWritten && DoomsLaterEntries(*notWritten)) {
                failure = FailureOf(*notWritten, plan, tally);
                failed = true;
                return false;
            }
            tally.Count(notWritten);
            Report(platform, reader.Entries()[index], index, notWritten, checksum, settings.judge);
            return true;
        });
    return failed ? ExtractionEnd::Failed : complete ? ExtractionEnd::Complete : ExtractionEnd::Stopped;
}

// Hands on, in table order, every outcome that is ready; false once an entry will never be
// done (a stop) or one doomed the later ones, which is not reported. `next` is the first entry
// not yet reported.
bool ReportReady(Extraction& work, UnpackPlatform& platform, std::uint32_t& next, bool workersDone,
                 EntryTally& tally) {
    const std::vector<FileEntry>& entries = work.reader.Entries();
    for (; next < work.slots.size(); ++next) {
        EntrySlot& slot = work.slots[next];
        if (!slot.done.load(std::memory_order_acquire)) {
            return !workersDone;
        }
        if (slot.notWritten && DoomsLaterEntries(*slot.notWritten)) {
            return false;
        }
        tally.Count(slot.notWritten);
        Report(platform, entries[next], next, slot.notWritten, slot.checksum, work.settings.judge);
        slot.notWritten.reset();
    }
    return true;
}

// After the workers of a doomed extraction: the first entry in table order that doomed the rest
// gives the failure; the whole files the other threads finished meanwhile stay and count.
ArchiveFailure DoomedExtraction(Extraction& work, std::uint32_t next, EntryTally tally) {
    const EntryOutcome* doomedBy = nullptr;
    for (std::uint32_t index = next; index < work.slots.size(); ++index) {
        EntrySlot& slot = work.slots[index];
        if (!slot.done.load(std::memory_order_acquire)) {
            continue;
        }
        if (doomedBy == nullptr && slot.notWritten && DoomsLaterEntries(*slot.notWritten)) {
            doomedBy = slot.notWritten.get();
        } else {
            tally.Count(slot.notWritten);
        }
    }
    return doomedBy != nullptr ? FailureOf(*doomedBy, work.plan, tally) : ArchiveFailure{};
}

}  // namespace

unsigned ResolveWorkers(unsigned requested) {
    if (requested == 0) {
        requested = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    }
    return std::min(requested, kMaxWorkers);
}

ExtractionEnd ExtractEntries(const CHv3Reader& reader, const NativeString& outputFolder, const ExtractionPlan& plan,
                             const ExtractionSettings& settings, UnpackPlatform& platform, ArchiveFailure& failure) {
    const RangeCopier* copier = platform.SystemCopier();
    const unsigned workers = std::min(settings.workers, plan.UnitCount());
    if (workers <= 1 || plan.nextInGroup.empty()) {
        return ExtractInOrder(reader, outputFolder, plan, settings, copier, platform, failure);
    }
    Extraction work(reader, outputFolder, plan, settings, copier);
    work.running = workers;
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        threads.emplace_back([&work] {
            Worker worker(work.reader, work.outputFolder, work.plan, work.settings, work.copier,
                          [&bytes = work.bytesWritten](std::size_t n) { bytes.fetch_add(n, std::memory_order_relaxed); },
                          &work.doomed);
            worker.Run(work.nextUnit, [&work](std::uint32_t index, std::unique_ptr<EntryOutcome> notWritten,
                                              std::optional<std::uint32_t> checksum) {
                const bool dooms = notWritten && DoomsLaterEntries(*notWritten);
                EntrySlot& slot = work.slots[index];
                slot.notWritten = std::move(notWritten);
                slot.checksum = checksum;
                slot.done.store(true, std::memory_order_release);
                if (dooms) {
                    work.doomed.store(true, std::memory_order_relaxed);
                }
                return !dooms;
            });
            const std::lock_guard lock(work.mutex);
            --work.running;
            work.workerFinished.notify_one();
        });
    }

    std::uint32_t next = 0;
    std::uint64_t reportedBytes = 0;
    bool reporting = true;
    EntryTally tally;
    for (bool finished = false; !finished;) {
        {
            std::unique_lock lock(work.mutex);
            finished = work.workerFinished.wait_for(lock, kProgressInterval, [&work] { return work.running == 0; });
        }
        const std::uint64_t bytes = work.bytesWritten.load(std::memory_order_relaxed);
        if (bytes > reportedBytes) {
            platform.OnBytesWritten(static_cast<std::size_t>(bytes - reportedBytes));
            reportedBytes = bytes;
        }
        reporting = reporting && ReportReady(work, platform, next, finished, tally);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (next == work.slots.size()) {
        return ExtractionEnd::Complete;
    }
    if (work.doomed.load() && !StopRequested(settings.stop)) {
        failure = DoomedExtraction(work, next, tally);
        return ExtractionEnd::Failed;
    }
    return ExtractionEnd::Stopped;
}

}  // namespace orvane
