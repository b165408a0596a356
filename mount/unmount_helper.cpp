// The process that unmounts for a confined FUSE server.
#include "unmount_helper.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::mount {

namespace {

[[noreturn]] void WaitAndUnmount(int requests, const std::string& mountPoint) {
    // Only the request pipe and the standard streams stay open: the helper must not keep
    // /dev/fuse or the archive alive.
    if (::dup2(requests, STDIN_FILENO) < 0) {
        _exit(1);
    }
    ::close_range(3, ~0U, 0);
    char request = 0;
    ssize_t got = 0;
    while ((got = ::read(STDIN_FILENO, &request, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1 && request == 'u') {
        ::execlp("fusermount3", "fusermount3", "-u", "-q", "-z", "--", mountPoint.c_str(), nullptr);
    }
    _exit(got == 1 && request == 'u' ? 1 : 0);
}

}  // namespace

UnmountHelper::UnmountHelper(std::string mountPoint) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(pipeFds[1]);
        WaitAndUnmount(pipeFds[0], mountPoint);
    }
    ::close(pipeFds[0]);
    if (m_pid < 0) {
        ::close(pipeFds[1]);
        return;
    }
    m_request = pipeFds[1];
}

UnmountHelper::~UnmountHelper() {
    Finish('x');
}

void UnmountHelper::Unmount() {
    Finish('u');
}

void UnmountHelper::Finish(char request) {
    if (m_pid <= 0) {
        return;
    }
    (void)!::write(m_request, &request, 1);
    ::close(m_request);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

}  // namespace orvane::mount
