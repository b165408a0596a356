// Extracting an archive's entries with a few threads, reported as a single thread would.
#pragma once

#include "archive_failure.h"
#include "checksum_judge.h"
#include "extraction_plan.h"
#include "hv3_reader.h"
#include "stop_flag.h"
#include "unpack_platform.h"

namespace orvane {

// At most this many threads extract at once, whatever the machine or the caller asks; one in a
// WebAssembly build without threads, where the one worker is the calling thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr unsigned kMaxWorkers = 1;
#else
inline constexpr unsigned kMaxWorkers = 64;
#endif

// The number of threads for `requested` (0: the number of online CPUs, at most 4), never more
// than kMaxWorkers.
unsigned ResolveWorkers(unsigned requested);

// How the entries are written.
struct ExtractionSettings {
    unsigned workers = 1;  // threads; the plan was made for this number
    ExtractMode mode;      // how each output file is opened and finished
    const StopFlag* stop = nullptr;
    // Each entry written whole is summed with `checksum` as it is copied and judged by `judge`,
    // in table order, its mismatches handed to the platform (OnChecksumMismatch). Both null: no
    // comparison.
    ChecksumUpdate checksum = nullptr;
    ChecksumJudge* judge = nullptr;
};

// Writes every entry of `reader` that `plan` found extractable into `outputFolder`, with
// `settings.workers` threads, and hands `platform` every entry's outcome in table order and the
// bytes written, from the calling thread only. The files on disk and the outcomes are those of
// one thread going through the table in order. Large entries are copied by the platform's
// RangeCopier where it has one. Once `settings.stop` is set, no entry is started, every entry
// under way ends and its incomplete file is dropped, and no outcome is reported after the first
// entry that was not done. An entry that fails for a reason that dooms the later ones (see
// DoomsLaterEntries) is not reported: no entry is started after it, the entries under way end,
// and `failure` says what it met and how many chosen entries are not on disk; the caller
// reports that once.
enum class ExtractionEnd {
    Complete,  // every entry was reported
    Stopped,   // settings.stop was set
    Failed,    // `failure` tells why
};
ExtractionEnd ExtractEntries(const CHv3Reader& reader, const NativeString& outputFolder, const ExtractionPlan& plan,
                             const ExtractionSettings& settings, UnpackPlatform& platform, ArchiveFailure& failure);

}  // namespace orvane
