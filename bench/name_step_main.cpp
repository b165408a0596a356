// orvane_bench_name_step: what giving each small file its name in one step costs, apart from
// everything else orvane does. Two processes side by side (the two-core floor's shape) each
// write every other file of COUNT files of 4 KiB into one fresh folder, by the floor's calls
// (create, write, close) and by the ways orvane makes a file whole or absent: an unnamed file
// linked to its name once written, and a hidden name renamed to it. Prints one Markdown table of
// median wall time per file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "stats.h"

namespace {

constexpr std::size_t kFileSize = 4096;

enum class Step { CreateWriteClose, UnnamedWriteLinkClose, HiddenNameWriteCloseRename };

struct StepRow {
    Step step;
    const char* calls;
};

const StepRow kRows[] = {
    {Step::CreateWriteClose, "openat(O_CREAT), write, close (the floor's)"},
    {Step::UnnamedWriteLinkClose, "openat(O_TMPFILE), write, linkat(AT_EMPTY_PATH), close (orvane's)"},
    {Step::HiddenNameWriteCloseRename, "openat(hidden name), write, close, renameat2(RENAME_NOREPLACE) (orvane's fallback)"},
};

bool WriteOne(Step step, int folder, const std::string& name, const char* data) {
    if (step == Step::CreateWriteClose) {
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd >= 0 && ::write(fd, data, kFileSize) == static_cast<ssize_t>(kFileSize) && ::close(fd) == 0;
    }
    if (step == Step::UnnamedWriteLinkClose) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, data, kFileSize) != static_cast<ssize_t>(kFileSize)) {
            return false;
        }
        bool linked = ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
        if (!linked) {  // kernels before 6.10 want the /proc link for an unprivileged caller
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            linked = ::linkat(AT_FDCWD, proc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        }
        return ::close(fd) == 0 && linked;
    }
    const std::string hidden = "." + name + ".orvane-XXXXXX";
    const int fd = ::openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::write(fd, data, kFileSize) == static_cast<ssize_t>(kFileSize) && ::close(fd) == 0 &&
           ::renameat2(folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0;
}

// Seconds for two processes to write `count` files between them into `folder`.
double TimeTwoProcesses(Step step, const std::filesystem::path& folder, int count) {
    const auto start = std::chrono::steady_clock::now();
    pid_t children[2];
    for (int half = 0; half < 2; ++half) {
        children[half] = ::fork();
        if (children[half] == 0) {
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            std::vector<char> data(kFileSize, 'x');
            for (int i = half; i < count; i += 2) {
                if (dir < 0 || !WriteOne(step, dir, "f" + std::to_string(i), data.data())) {
                    std::perror("orvane_bench_name_step");
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
    }
    bool failed = false;
    for (const pid_t child : children) {
        int status = 0;
        failed |= child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return failed ? -1 : took.count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: orvane_bench_name_step SCRATCH_FOLDER COUNT RUNS\n");
        return 2;
    }
    const std::filesystem::path scratch = argv[1];
    const int count = std::stoi(argv[2]);
    const int runs = std::stoi(argv[3]);
    std::printf("| calls per file | median per file | fastest - slowest | / the floor's |\n|---|---:|---:|---:|\n");
    double floorMedian = 0;
    for (const StepRow& row : kRows) {
        std::vector<double> perFile;
        for (int run = 0; run < runs + 1; ++run) {  // the first run warms up
            const std::filesystem::path folder = scratch / "name-step";
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            ::sync();
            const double seconds = TimeTwoProcesses(row.step, folder, count);
            if (seconds < 0) {
                return 1;
            }
            if (run > 0) {
                perFile.push_back(seconds * 1e6 / count);
            }
        }
        std::filesystem::remove_all(scratch / "name-step");
        const double median = orvane::bench::Median(perFile);
        if (row.step == Step::CreateWriteClose) {
            floorMedian = median;
        }
        std::printf("| %s | %.1f us | %.1f - %.1f | %.2fx |\n", row.calls, median, orvane::bench::Min(perFile),
                    orvane::bench::Max(perFile), median / floorMedian);
    }
    return 0;
}
