#!/usr/bin/env python3
"""bash completion as a user meets it: an interactive bash on a pseudo-terminal, with
bash-completion and orvane's script sourced, keys typed and the screen read back. Tab Tab before
any command lists the commands with no error from the script, and an entry name that holds a line
break is inserted as one word that the shell hands back whole.

Usage: interactive_completion_test.py COMPLETION_DIR PROGRAM MAKE_NAMED_ARCHIVE"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile

completion_dir, program, make_named_archive = sys.argv[1:4]
# Only a guard against a hang: each step normally ends within a second.
HANG_GUARD_SECONDS = 300


class Shell:
    def __init__(self, folder, rc):
        environment = {"PATH": os.path.join(folder, "bin") + ":/usr/bin:/bin", "HOME": folder,
                       "TERM": "dumb", "LC_ALL": "C.UTF-8"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execve("/bin/bash", ["bash", "--noprofile", "--rcfile", rc, "-i"], environment)
        self.seen = b""

    def until(self, marker):
        """Everything read up to `marker`, which is consumed."""
        while marker not in self.seen:
            ready, _, _ = select.select([self.fd], [], [], HANG_GUARD_SECONDS)
            if not ready:
                sys.exit(f"FAIL: waited in vain for {marker!r}; the screen so far: {self.seen!r}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                sys.exit(f"FAIL: bash ended before {marker!r}; the screen: {self.seen!r}")
            self.seen += chunk
        before, _, self.seen = self.seen.partition(marker)
        return before

    def type(self, keys):
        os.write(self.fd, keys)

    def step(self, keys, number):
        """Types `keys`, then a line of its own that marks the end of what they showed."""
        self.type(keys + b"\x15echo step-%d-done\r" % number)  # Ctrl-U: whatever is left unrun
        return self.until(b"\r\nstep-%d-done\r\n" % number)


def main():
    folder = tempfile.mkdtemp()
    failures = []
    try:
        os.mkdir(os.path.join(folder, "bin"))
        os.symlink(program, os.path.join(folder, "bin", "orvane"))
        subprocess.run([make_named_archive, os.path.join(folder, "lines.hv3"), "new\nline.txt",
                        "other.txt"], check=True)
        rc = os.path.join(folder, "rc")
        with open(rc, "w") as out:
            out.write(f"""source /usr/share/bash-completion/bash_completion
source '{completion_dir}/orvane.bash'
bind 'set bell-style none'
bind 'set enable-bracketed-paste off'
bind 'set completion-query-items 0'
bind 'set page-completions off'
PS1='ready> '
""")
        shell = Shell(folder, rc)
        shell.until(b"ready> ")

        listed = shell.step(b"orvane \t\t", 1)
        if b"bad array subscript" in listed or b"orvane.bash" in listed:
            failures.append(f"Tab Tab before a command: the script failed: {listed!r}")
        for command in (b"unpack", b"list", b"unmount", b"pack"):
            if command not in listed:
                failures.append(f"Tab Tab before a command does not list {command!r}: {listed!r}")

        # The name completes as one quoted word ($'new\nline.txt'); cat then writes the entry,
        # whose bytes are its name, which shows the shell handed the whole name back.
        shown = shell.step(b"orvane cat lines.hv3 n\t\r", 2)
        if b"$'new\\nline.txt'" not in shown:
            failures.append(f"the name was not inserted as one quoted word: {shown!r}")
        if b"new\r\nline.txt" not in shown.split(b"$'new\\nline.txt'")[-1]:
            failures.append(f"cat did not get the name whole: {shown!r}")
        if b"orvane:" in shown:
            failures.append(f"orvane refused what completion inserted: {shown!r}")

        shell.type(b"exit\r")
        os.waitpid(shell.pid, 0)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("interactive completion: as expected")
    return 1 if failures else 0


sys.exit(main())
