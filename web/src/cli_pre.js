// The command line's environment is the process's: the messages' language follows LANG and the
// others as it does for the native program.
Module['preRun'] = [function () {
  for (const name of ['LC_ALL', 'LC_MESSAGES', 'LANG', 'LANGUAGE', 'COLUMNS']) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  }
  // The runtime hands utimensat's times on in milliseconds, where Node's utimesSync takes
  // seconds: unpack --keep-times would set times some thousand years ahead.
  const utime = FS.utime;
  FS.utime = function (path, atime, mtime) { return utime(path, atime / 1000, mtime / 1000); };
}];

// A reader of standard output that went away ends the command as it ends the native one: by
// SIGPIPE, quietly (Node ignores the signal, so a write fails with EPIPE instead). Removing a
// listener of the signal gives it back its default action.
(function () {
  const fs = require('fs');
  const write = fs.writeSync;
  fs.writeSync = function (fd) {
    try {
      return write.apply(this, arguments);
    } catch (error) {
      if (fd === 1 && error && error.code === 'EPIPE') {
        const ignore = () => {};
        process.on('SIGPIPE', ignore);
        process.off('SIGPIPE', ignore);
        process.kill(process.pid, 'SIGPIPE');
      }
      throw error;
    }
  };
})();
