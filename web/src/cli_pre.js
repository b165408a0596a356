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
  // The runtime marks standard input, output and error as terminals whatever they are: the
  // progress line would go into pipes and files. Each is a terminal only when it is one.
  const standardStreams = FS.createStandardStreams;
  FS.createStandardStreams = function () {
    standardStreams.apply(this, arguments);
    for (let fd = 0; fd < 3; fd++) FS.streams[fd].tty = require('tty').isatty(fd);
  };
}];

// Signals: the launcher (cli_launcher.cjs) runs this file on a thread of its own and hears them.
// A signal it heard reaches the command at its next file operation, through the handler the
// command installed; the command ends by a signal by telling the launcher, which raises it.
(function () {
  const threads = require('worker_threads');
  const signals = threads.workerData && threads.workerData.signals;
  const endBy = (number) => {
    if (signals) {
      Atomics.store(signals, 1, number);
      process.exit(128 + number);
    }
    // Run on the main thread: a listener added and removed gives the signal its default action.
    const name = Object.keys(require('os').constants.signals).find((key) => require('os').constants.signals[key] === number);
    const ignore = () => {};
    process.on(name, ignore);
    process.off(name, ignore);
    process.kill(process.pid, name);
  };
  const heed = () => {
    const number = signals ? Atomics.exchange(signals, 0, 0) : 0;
    if (number !== 0 && !Module['_orv_deliver_signal'](number)) endBy(number);
  };
  const fs = require('fs');
  for (const name of ['openSync', 'readSync', 'writeSync']) {
    const call = fs[name];
    fs[name] = function () {
      heed();
      try {
        return call.apply(this, arguments);
      } catch (error) {
        // A reader of standard output that went away ends the command as it ends the native
        // one: by SIGPIPE, quietly (Node ignores the signal, so a write fails with EPIPE).
        if (name === 'writeSync' && arguments[0] === 1 && error && error.code === 'EPIPE') endBy(13);
        throw error;
      }
    };
  }
})();

// The .wasm lies beside this file. Handed over as bytes: the runtime would otherwise give its
// path to Node's fetch, which takes URLs only.
Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'orvane-cli.wasm'));
