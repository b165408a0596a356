// orvane_bench_floor: the least a single thread can do to unpack: handed every entry's data
// offset, size and name in advance, it only creates each file, copies its bytes inside the kernel
// and closes it. No parsing of the archive, no checks. Timed beside the real tools as the floor.
// With --unnamed, each file is made without a name and linked to it once written, as orvane makes
// every file whole or absent: the floor of that way of writing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct PlannedFile {
    long long offset = 0;
    long long size = 0;
    std::string name;
};

}  // namespace

int main(int argc, char** argv) {
    const bool unnamed = argc == 5 && std::string(argv[4]) == "--unnamed";
    if (argc != 4 && !unnamed) {
        std::fprintf(stderr, "usage: orvane_bench_floor ARCHIVE PLAN OUTPUT_FOLDER [--unnamed]\n"
                             "  PLAN: one line per entry: data offset, size, name\n");
        return 2;
    }
    std::vector<PlannedFile> plan;
    std::ifstream in(argv[2]);
    for (PlannedFile file; in >> file.offset >> file.size >> file.name;) {
        plan.push_back(file);
    }
    const int archive = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int folder = ::open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (archive < 0 || folder < 0) {
        std::perror("orvane_bench_floor");
        return 1;
    }
    for (const PlannedFile& file : plan) {
        const int out = unnamed ? ::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644)
                                : ::openat(folder, file.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) {
            std::perror(file.name.c_str());
            return 1;
        }
        loff_t from = file.offset;
        for (long long left = file.size; left > 0;) {
            const ssize_t copied = ::copy_file_range(archive, &from, out, nullptr, static_cast<size_t>(left), 0);
            if (copied <= 0) {
                std::perror(file.name.c_str());
                return 1;
            }
            left -= copied;
        }
        if (unnamed && ::linkat(out, "", folder, file.name.c_str(), AT_EMPTY_PATH) != 0) {
            std::perror(file.name.c_str());
            return 1;
        }
        ::close(out);
    }
    return 0;
}
