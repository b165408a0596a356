// `orvane` in Node: the command line (orvane-cli.cjs) runs on a thread of its own, so that this
// thread stays free to hear Ctrl-C, SIGTERM and SIGHUP while the command works (WebAssembly runs
// to its end without a turn of the event loop). A signal heard is handed to the command, which
// stops as the native build stops (an unfinished file is removed); the process then ends by that
// signal, as the shell and a calling script expect.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Worker } = require('node:worker_threads');

// The commands that write no file catch no signal (native ones end by its default action, as
// Node's do): they run on this thread, which spares the command's thread its start (some 80 ms
// of a `list`, most of what the package's command costs over the native one).
const kCatchesNoSignal = new Set(['list', 'info', 'test', 'cat', '--version', '--help', 'help']);
if (kCatchesNoSignal.has(process.argv[2])) {
  require(path.join(__dirname, '..', 'orvane-cli.cjs'));
  return;
}

// [0]: a signal waiting for the command to take it; [1]: the signal the command ended by.
const signals = new Int32Array(new SharedArrayBuffer(8));
const command = new Worker(path.join(__dirname, '..', 'orvane-cli.cjs'), {
  argv: process.argv.slice(2),
  workerData: {signals},
  // The command writes to the process's descriptors itself. Its thread's own streams are
  // passed on by hand: handing them to process.stdout would make a pipe there non-blocking, and
  // the command's writes would then fail with EAGAIN.
  stdout: true,
  stderr: true,
});
command.stdout.on('data', (chunk) => fs.writeSync(1, chunk));
command.stderr.on('data', (chunk) => fs.writeSync(2, chunk));

function endBy(number) {
  const name = Object.keys(os.constants.signals).find((key) => os.constants.signals[key] === number);
  // With no listener left the signal has its default action again (Node ignores SIGPIPE unless
  // a listener was added and removed).
  process.removeAllListeners(name);
  const ignore = () => {};
  process.on(name, ignore);
  process.off(name, ignore);
  process.kill(process.pid, name);
  process.exit(128 + number);  // not reached: the default action of these ends the process
}

// Signals within a second of the first are the same interrupt; a later one ends the process at
// once (the way out when the command waits in a call that does not return).
let heard = 0;
let heardAt = 0;
for (const name of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(name, () => {
    const number = os.constants.signals[name];
    if (heard === 0) {
      heard = number;
      heardAt = Date.now();
      Atomics.store(signals, 0, number);
    } else if (Date.now() - heardAt >= 1000) {
      command.terminate().then(() => endBy(heard));
    }
  });
}

command.on('error', (error) => fs.writeSync(2, `orvane: ${error && error.stack || error}\n`));
command.on('exit', (code) => {
  const endedBy = Atomics.load(signals, 1) || (heard !== 0 && code === 128 + heard ? heard : 0);
  if (endedBy !== 0) endBy(endedBy);
  process.exit(code);
});
