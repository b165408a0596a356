// A test folder served through FUSE: every operation passes through to a backing folder, except
// that closing (and syncing) a file fails with EIO, as a network or quota file system reports a
// write it could not keep. It has no O_TMPFILE, like most FUSE and network file systems.
// Usage: orvane_failing_close_folder BACKING MOUNTPOINT (stays in the foreground until unmounted).
#define FUSE_USE_VERSION 312
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

std::string g_backing;

std::string Backing(const char* path) {
    return g_backing + path;
}

int Result(int value) {
    return value < 0 ? -errno : 0;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* /*file*/) {
    return Result(lstat(Backing(path).c_str(), info));
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*file*/,
               fuse_readdir_flags /*flags*/) {
    DIR* folder = opendir(Backing(path).c_str());
    if (folder == nullptr) {
        return -errno;
    }
    while (const dirent* item = readdir(folder)) {
        fill(buffer, item->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    closedir(folder);
    return 0;
}

int MakeFolder(const char* path, mode_t mode) {
    return Result(mkdir(Backing(path).c_str(), mode));
}

int RemoveFolder(const char* path) {
    return Result(rmdir(Backing(path).c_str()));
}

int Unlink(const char* path) {
    return Result(unlink(Backing(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    return Result(renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags));
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
    const int fd = open(Backing(path).c_str(), file->flags, mode);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    return Create(path, 0, file);
}

int Read(const char* /*path*/, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t got = pread(static_cast<int>(file->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char* /*path*/, const char* data, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t put = pwrite(static_cast<int>(file->fh), data, size, offset);
    return put < 0 ? -errno : static_cast<int>(put);
}

int Truncate(const char* path, off_t size, fuse_file_info* /*file*/) {
    return Result(truncate(Backing(path).c_str(), size));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* /*file*/) {
    return Result(utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* /*file*/) {
    return Result(chmod(Backing(path).c_str(), mode));
}

// The fault: the data never reached the disk, and the system says so only now.
int Flush(const char* /*path*/, fuse_file_info* /*file*/) {
    return -EIO;
}

int Sync(const char* /*path*/, int /*dataOnly*/, fuse_file_info* /*file*/) {
    return -EIO;
}

int Release(const char* /*path*/, fuse_file_info* file) {
    close(static_cast<int>(file->fh));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT\n", argv[0]);
        return 2;
    }
    g_backing = argv[1];
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadFolder;
    operations.mkdir = MakeFolder;
    operations.rmdir = RemoveFolder;
    operations.unlink = Unlink;
    operations.rename = Rename;
    operations.create = Create;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.truncate = Truncate;
    operations.utimens = SetTimes;
    operations.chmod = ChangeMode;
    operations.flush = Flush;
    operations.fsync = Sync;
    operations.release = Release;
    char* arguments[] = {argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-s"),
                         const_cast<char*>("-o"), const_cast<char*>("fsname=orvane-test,subtype=orvane-test")};
    return fuse_main(6, arguments, &operations, nullptr);
}
