// The process that unmounts for a confined FUSE server. Unmounting needs the set-user-ID
// fusermount3, which a process under no_new_privs and the seccomp filter can no longer run; so
// a helper is forked before the walls go up, waits, and runs it when the server asks.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvane::mount {

class UnmountHelper {
public:
    // Forks the helper for `mountPoint` (an absolute path). Without one (fork failed), Unmount
    // does nothing and the server's own unmount is all there is.
    explicit UnmountHelper(std::string mountPoint);
    // Ends a helper that was not asked: it exits without unmounting.
    ~UnmountHelper();
    UnmountHelper(const UnmountHelper&) = delete;
    UnmountHelper& operator=(const UnmountHelper&) = delete;

    // Has the helper unmount (lazily, as libfuse does) and waits until it has.
    void Unmount();

private:
    void Finish(char request);

    pid_t m_pid = -1;
    int m_request = -1;  // the write end of the pipe the helper waits on
};

}  // namespace orvane::mount
