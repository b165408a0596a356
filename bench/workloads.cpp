// The benchmark's workloads at each scale: what is generated and which tools are timed on it.
#include "workloads.h"

namespace orvane::bench {

namespace {
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;
}  // namespace

std::optional<Scale> ParseScale(const std::string& text) {
    if (text == "default") {
        return Scale::Default;
    }
    if (text == "small") {
        return Scale::Small;
    }
    return std::nullopt;
}

const char* ScaleName(Scale scale) {
    return scale == Scale::Default ? "default" : "small";
}

// The small scale keeps each workload's shape (one big entry, many small, some medium) at about
// a tenth of the data, so a quick run still says which way each ratio leans.
std::vector<Workload> Workloads(Scale scale) {
    const bool full = scale == Scale::Default;
    const std::uint64_t big = full ? kGiB : 64 * kMiB;
    const std::size_t small = full ? 20000 : 2000;
    const std::size_t medium = full ? 200 : 20;
    const std::size_t listed = full ? 100000 : 10000;
    auto count = [](std::size_t n) { return std::to_string(n); };
    auto size = [](std::uint64_t n) {
        return n % kGiB == 0 ? std::to_string(n / kGiB) + " GiB" : std::to_string(n / kMiB) + " MiB";
    };

    std::vector<Workload> list;
    list.push_back({"a", "(a) one entry of " + size(big), WorkloadKind::Unpack, UniformFileSet(1, big)});
    list.push_back({"b", "(b) " + count(small) + " entries of 4 KiB", WorkloadKind::Unpack,
                    UniformFileSet(small, 4 * kKiB)});
    list.push_back({"c", "(c) " + count(medium) + " entries of 5 MiB", WorkloadKind::Unpack,
                    UniformFileSet(medium, 5 * kMiB)});
    list.push_back({"list", "listing " + count(listed) + " entries of 4 KiB", WorkloadKind::List,
                    UniformFileSet(listed, 4 * kKiB)});
    // Three entries that together make the whole size: Open must pass over their data unread.
    list.push_back({"open", "Open of a " + size(big) + " archive of 3 entries", WorkloadKind::Open,
                    UniformFileSet(3, big / 3)});
    // The table of (b) alone: what Open costs before the first entry can be written.
    list.push_back({"open-table", "Open of " + count(small) + " entries of 4 KiB", WorkloadKind::Open,
                    UniformFileSet(small, 4 * kKiB)});
    // One big entry: test must cost about one read of the archive, and cat must stream it.
    list.push_back({"check", "test and cat of one entry of " + size(big), WorkloadKind::Check,
                    UniformFileSet(1, big)});
    return list;
}

bool NeedsTar(const Workload& workload) {
    return workload.kind == WorkloadKind::Unpack || workload.kind == WorkloadKind::List;
}

bool NeedsFolder(const Workload& workload) {
    return workload.kind == WorkloadKind::Unpack;
}

}  // namespace orvane::bench
