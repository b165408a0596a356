// The npm package against the native orvane: installed from its tarball into an empty folder,
// `orvane list|info|cat|test|unpack` must print the same bytes and end with the same statuses,
// and the JS API must give the same header, table, bytes and files.
// node node_test.mjs NATIVE_ORVANE PACKAGE.tgz SAMPLE.hv3
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';

import { checkRun, makeArchive, writeFixtures } from './fixtures.mjs';

const [native, tarball, sample] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-node-test-'));
const {check, end} = checkRun();

// Fixtures, and the package installed where nothing else is.
const {fixtures} = writeFixtures(work, sample);
const project = path.join(work, 'project');
fs.mkdirSync(project);
fs.writeFileSync(path.join(project, 'package.json'), '{"name": "orvane-consumer", "private": true, "type": "module"}\n');
const install = spawnSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--ignore-scripts', tarball],
                          {cwd: project, encoding: 'utf8'});
assert.equal(install.status, 0, install.stderr);
const npxOrvane = path.join(project, 'node_modules', '.bin', 'orvane');

await check('the package carries its licence', () => {
  const installed = path.join(project, 'node_modules', 'orvane');
  assert.equal(JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8')).license, 'MIT');
  assert.match(fs.readFileSync(path.join(installed, 'LICENSE'), 'utf8'), /^MIT License/);
});

const env = {...process.env, LC_ALL: 'C.UTF-8', LANG: 'C.UTF-8', LANGUAGE: ''};
function run(program, args, cwd) {
  const result = spawnSync(program, args, {cwd, env, maxBuffer: 1 << 30});
  return {status: result.status, stdout: result.stdout, stderr: result.stderr.toString()};
}

function tree(folder) {
  const found = {};
  const walk = (at) => {
    for (const entry of fs.readdirSync(at, {withFileTypes: true})) {
      const full = path.join(at, entry.name);
      if (entry.isDirectory()) walk(full);
      else found[path.relative(folder, full)] = fs.readFileSync(full).toString('base64');
    }
  };
  if (fs.existsSync(folder)) walk(folder);
  return found;
}

const archives = ['sample.hv3', 'plain.hv3', 'unsafe.hv3', 'cut.hv3', 'bad-position.hv3', 'file-then-folder.hv3', 'damaged.hv3',
                  'not-an-archive.hv3', 'missing.hv3'];
const commands = [['list'], ['list', '-l'], ['list', '--json'], ['info'], ['info', '-a'], ['info', '--json'],
                  ['test'], ['test', '-q']];
for (const archive of archives) {
  for (const command of commands) {
    await check(`${command.join(' ')} ${archive}`, () => {
      const want = run(native, [...command, archive], fixtures);
      const got = run(npxOrvane, [...command, archive], fixtures);
      assert.equal(got.stderr, want.stderr);
      assert.equal(got.stdout.toString('base64'), want.stdout.toString('base64'));
      assert.equal(got.status, want.status);
    });
  }
}
for (const [archive, names] of [['sample.hv3', ['notes.md', '봄날의 노래.txt', 'absent']], ['plain.hv3', ['big.bin', 'docs/notes.md']],
                                 ['cut.hv3', ['readme.txt']], ['bad-position.hv3', ['misplaced.txt', 'last.txt']],
                                 ['damaged.hv3', ['damaged.bin']]]) {
  await check(`cat ${archive}`, () => {
    const want = run(native, ['cat', archive, ...names], fixtures);
    const got = run(npxOrvane, ['cat', archive, ...names], fixtures);
    assert.equal(got.stderr, want.stderr);
    assert.ok(got.stdout.equals(want.stdout), 'cat gives other bytes');
    assert.equal(got.status, want.status);
  });
}
await check('usage errors', () => {
  for (const args of [['bogus'], ['list'], ['unpack', '--frobnicate', 'x.hv3']]) {
    const want = run(native, args, fixtures);
    const got = run(npxOrvane, args, fixtures);
    assert.equal(got.status, want.status, args.join(' '));
    assert.equal(got.stderr, want.stderr, args.join(' '));
  }
});
for (const archive of ['sample.hv3', 'plain.hv3', 'unsafe.hv3', 'cut.hv3', 'bad-position.hv3', 'file-then-folder.hv3', 'damaged.hv3',
                       'not-an-archive.hv3']) {
  await check(`unpack ${archive}`, () => {
    const wantDir = fs.mkdtempSync(path.join(work, 'native-'));
    const gotDir = fs.mkdtempSync(path.join(work, 'npx-'));
    const want = run(native, ['unpack', '-v', '-o', wantDir, archive], fixtures);
    const got = run(npxOrvane, ['unpack', '-v', '-o', gotDir, archive], fixtures);
    assert.equal(got.status, want.status);
    assert.equal(got.stderr.replaceAll(gotDir, 'OUT'), want.stderr.replaceAll(wantDir, 'OUT'));
    assert.equal(got.stdout.toString().replaceAll(gotDir, 'OUT'), want.stdout.toString().replaceAll(wantDir, 'OUT'));
    assert.deepEqual(tree(gotDir), tree(wantDir));
  });
}

await check('unpack -j 4 of 300 entries (one worker where there are no threads)', () => {
  const wantDir = fs.mkdtempSync(path.join(work, 'native-'));
  const gotDir = fs.mkdtempSync(path.join(work, 'npx-'));
  const want = run(native, ['unpack', '-j', '4', '-o', wantDir, 'many.hv3'], fixtures);
  const got = run(npxOrvane, ['unpack', '-j', '4', '-o', gotDir, 'many.hv3'], fixtures);
  assert.equal(got.status, want.status);
  assert.equal(got.stderr, want.stderr);
  assert.equal(Object.keys(tree(gotDir)).length, 300);
  assert.deepEqual(tree(gotDir), tree(wantDir));
});

await check('unpack --keep-times sets the times the native command sets', () => {
  const wantDir = fs.mkdtempSync(path.join(work, 'native-'));
  const gotDir = fs.mkdtempSync(path.join(work, 'npx-'));
  assert.equal(run(native, ['unpack', '--keep-times', '-o', wantDir, 'plain.hv3'], fixtures).status, 0);
  assert.equal(run(npxOrvane, ['unpack', '--keep-times', '-o', gotDir, 'plain.hv3'], fixtures).status, 0);
  const times = (folder) => Object.fromEntries(Object.keys(tree(folder)).map((name) => [name, fs.statSync(path.join(folder, name)).mtimeMs]));
  const want = times(wantDir);
  assert.deepEqual(Object.values(want), Object.values(want).map(() => Date.parse('2024-03-15T09:00:00Z')));
  assert.deepEqual(times(gotDir), want);
});
// A reader that goes away: quiet, and the status of a process ended by SIGPIPE, as the native one.
// (Only output larger than a pipe holds: a short one may be written whole before the reader goes.)
for (const [label, args] of [['cat', ['cat', 'plain.hv3', 'big.bin']]]) {
  await check(`${label} into a pipe closed early`, () => {
    const piped = (program) => {
      const result = spawnSync('bash', ['-c', '"$0" "$@" | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}"', program, ...args],
                               {cwd: fixtures, env, encoding: 'utf8'});
      return {status: result.stdout.trim(), stderr: result.stderr};
    };
    const want = piped(native);
    if (label === 'cat') assert.deepEqual(want, {status: '141', stderr: ''});
    assert.deepEqual(piped(npxOrvane), want);
  });
}
// Stopped by a signal in the middle of a large entry: the unfinished file (".big.bin.orvane-XXXXXX"
// while it is written) is removed and the process ends by that signal, as the native command does.
fs.writeFileSync(path.join(work, 'large.hv3'), makeArchive([{name: 'big.bin', data: Buffer.alloc(256 << 20, 0x5a), crc: 0}]));
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  await check(`unpack stopped by ${signal} leaves nothing behind`, async () => {
    const into = fs.mkdtempSync(path.join(work, 'stopped-'));
    const child = spawn(npxOrvane, ['unpack', '-o', into, 'large.hv3'], {cwd: work, env, stdio: 'ignore'});
    const ended = new Promise((resolve) => child.on('exit', (code, by) => resolve({code, by})));
    const folder = path.join(into, 'large');
    const unfinished = () => fs.existsSync(folder) && fs.readdirSync(folder).some((name) => /^\.big\.bin\.orvane-/.test(name));
    while (!unfinished()) {
      assert.equal(child.exitCode, null, 'the unpack ended before its file was begun');
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    child.kill(signal);
    assert.deepEqual(await ended, {code: null, by: signal});
    assert.deepEqual(fs.readdirSync(folder), []);
  });
}
await check('unpack of a large entry shows no progress line where standard error is no terminal', () => {
  const into = fs.mkdtempSync(path.join(work, 'piped-'));
  const got = run(npxOrvane, ['unpack', '--no-verify', '-o', into, 'large.hv3'], work);
  assert.deepEqual({status: got.status, stderr: got.stderr}, {status: 0, stderr: ''});
  fs.rmSync(into, {recursive: true});
});
await check('a command this build leaves out is named as such', () => {
  const got = run(npxOrvane, ['pack', '-o', 'x.hv3', '.'], fixtures);
  assert.equal(got.stderr, "orvane: the command 'pack' is not available in this build\n");
  assert.equal(got.status, run(native, ['bogus'], fixtures).status);
  const repair = run(npxOrvane, ['repair', 'x.hv3'], fixtures);
  assert.equal(repair.stderr, "orvane: the command 'repair' is not available in this build\n");
  assert.equal(repair.status, got.status);
  const help = run(npxOrvane, ['--help'], fixtures);
  assert.match(String(help.stdout), /\nNot available in this build: pack, repair, convert\.\n/);
});
await check('the package lets its manifest be resolved', () => {
  const resolved = spawnSync('node', ['-e', "process.stdout.write(require.resolve('orvane/package.json'))"],
                             {cwd: project, encoding: 'utf8'});
  assert.equal(resolved.status, 0, resolved.stderr);
  const manifest = JSON.parse(fs.readFileSync(resolved.stdout, 'utf8'));
  for (const field of ['repository', 'homepage', 'bugs', 'keywords']) assert.ok(manifest[field], field);
});

// The JS API, from a module of the consuming project.
const api = await import(path.join(project, 'node_modules', 'orvane', 'index.mjs'));
for (const archive of ['sample.hv3', 'plain.hv3', 'unsafe.hv3', 'bad-position.hv3', 'file-then-folder.hv3', 'damaged.hv3']) {
  await check(`API ${archive}`, async () => {
    const file = path.join(fixtures, archive);
    const opened = await api.open(file);
    // One document per archive named, each led by its "archive".
    const [table] = JSON.parse(run(native, ['list', '--json', archive], fixtures).stdout.toString());
    const [{archive: named, ...header}] = JSON.parse(run(native, ['info', '--json', archive], fixtures).stdout.toString());
    assert.equal(named, archive);
    assert.deepEqual(opened.entries, table.entries);
    assert.deepEqual(opened.header, header);
    assert.equal(opened.infoText(), run(native, ['info', archive], fixtures).stdout.toString());
    for (const entry of opened.entries) {
      const want = run(native, ['cat', archive, entry.name], fixtures);
      const chunks = [];
      const reading = (async () => { for await (const chunk of opened.read(entry)) chunks.push(chunk); })();
      if (want.status === 0) {
        await reading;
      } else if (want.stderr.includes('checksum mismatch')) {
        // Every byte first, as cat writes them, then the mismatch.
        await assert.rejects(reading, {name: 'OrvaneError', kind: 'checksum', message: want.stderr.trim().split(': ').pop()});
      } else {
        await assert.rejects(reading, {name: 'OrvaneError', kind: 'entry', code: 2001,
                                       message: want.stderr.trim().split(': ').pop()});
      }
      assert.ok(Buffer.concat(chunks).equals(want.stdout), entry.name);
    }
    const into = fs.mkdtempSync(path.join(work, 'api-'));
    const result = await opened.unpack(into);
    const wantDir = fs.mkdtempSync(path.join(work, 'native-'));
    const unpacked = run(native, ['unpack', '-o', wantDir, archive], fixtures);
    // The same reasons as the command line's lines ("orvane: ARCHIVE: NAME: REASON").
    assert.deepEqual(result.problems.map((problem) => `orvane: ${archive}: ${problem.name}: ${problem.problem}`),
                     unpacked.stderr.split('\n').filter(Boolean));
    assert.deepEqual(tree(into), tree(path.join(wantDir, archive.replace(/\.hv3$/, ''))));
    assert.equal(result.problems.length,
                 {'unsafe.hv3': 2, 'bad-position.hv3': 1, 'file-then-folder.hv3': 1, 'damaged.hv3': 1}[archive] || 0);
    opened.close();
  });
}
// Refused with the line the command line gives (without its "orvane: ").
fs.copyFileSync(path.join(fixtures, 'plain.hv3'), path.join(fixtures, 't1.bin'));
fs.mkdirSync(path.join(fixtures, 'folder.hv3'));
fs.writeFileSync(path.join(fixtures, 'locked.hv3'), fs.readFileSync(path.join(fixtures, 'plain.hv3')));
fs.chmodSync(path.join(fixtures, 'locked.hv3'), 0);
for (const archive of ['not-an-archive.hv3', 'nosuch.hv3', 'nosuch.txt', 't1.bin', 'folder.hv3', 'locked.hv3', '.hv3']) {
  await check(`API refuses ${archive} as the command line does`, async () => {
    const want = run(native, ['list', archive], fixtures);
    if (want.status === 0) return;  // root reads any file: nothing to refuse
    const previous = process.cwd();
    process.chdir(fixtures);
    try {
      await assert.rejects(api.open(archive), {name: 'OrvaneError', kind: 'not-an-archive',
                                              message: want.stderr.trim().replace(/^orvane: /, '')});
    } finally {
      process.chdir(previous);
    }
  });
}
await check('API calls on a closed archive fail with kind "closed"', async () => {
  const opened = await api.open(path.join(fixtures, 'plain.hv3'));
  opened.close();
  assert.throws(() => opened.read(0), {name: 'OrvaneError', kind: 'closed'});
  await assert.rejects(opened.unpack(fs.mkdtempSync(path.join(work, 'api-'))), {name: 'OrvaneError', kind: 'closed'});
  await assert.rejects(opened.test(), {name: 'OrvaneError', kind: 'closed'});
});
for (const archive of ['sample.hv3', 'plain.hv3', 'cut.hv3', 'bad-position.hv3', 'damaged.hv3']) {
  await check(`API test() of ${archive} says what orvane test says`, async () => {
    const want = run(native, ['test', '-q', archive], fixtures);
    const opened = await api.open(path.join(fixtures, archive));
    const result = await opened.test();
    const cutLine = opened.cut ? [`orvane: ${archive}: ${opened.cut.reason}`] : [];
    assert.deepEqual([...cutLine, ...result.problems.map((problem) => `orvane: ${archive}: ${problem.name}: ${problem.problem}`)],
                     want.stderr.split('\n').filter(Boolean));
    assert.equal(result.sound, want.status === 0);
    opened.close();
  });
}
// Cut where the command line says the same in other words: inside an entry's data, inside its
// chunk header, and inside the file table itself.
for (const [archive, cutAt] of [['cut.hv3', 1000], ['cut-header.hv3', 3 * 1024 * 1024 + 17 + 16 + 8], ['cut-table.hv3', -1]]) {
  await check(`API salvages ${archive} as the command line does`, async () => {
    const file = path.join(work, archive);
    const whole = fs.readFileSync(path.join(fixtures, 'plain.hv3'));
    const length = cutAt === -1 ? 300 : whole.length - cutAt;
    fs.writeFileSync(file, whole.subarray(0, length));
    const opened = await api.open(file);
    const listed = run(native, ['list', '--json', archive], work);
    assert.deepEqual(opened.entries, JSON.parse(listed.stdout.toString())[0].entries);
    const cutLine = `orvane: ${archive}: ${opened.cut.reason}`;
    assert.equal(listed.stderr.split('\n')[0], cutLine);
    const into = fs.mkdtempSync(path.join(work, 'api-'));
    const result = await opened.unpack(into);
    const wantDir = fs.mkdtempSync(path.join(work, 'native-'));
    const unpacked = run(native, ['unpack', '-v', '-o', wantDir, archive], work);  // -v: each lost entry named too
    assert.deepEqual([cutLine, ...result.problems.map((problem) => `orvane: ${archive}: ${problem.name}: ${problem.problem}`)],
                     unpacked.stderr.split('\n').filter(Boolean));
    assert.deepEqual(tree(into), tree(path.join(wantDir, archive.replace(/\.hv3$/, ''))));
    opened.close();
  });
}
await check('API gives null for the cut of a whole archive', async () => {
  const opened = await api.open(path.join(fixtures, 'plain.hv3'));
  assert.equal(opened.cut, null);
  opened.close();
});
await check('API compares nothing with verify: false', async () => {
  const opened = await api.open(path.join(fixtures, 'damaged.hv3'));
  const chunks = [];
  for await (const chunk of opened.read(0, {verify: false})) chunks.push(chunk);
  assert.equal(Buffer.concat(chunks).length, 2 * 1024 * 1024);
  const result = await opened.unpack(fs.mkdtempSync(path.join(work, 'api-')), {verify: false});
  assert.deepEqual(result, {written: 2, problems: []});
  opened.close();
});
await check('API read of a large entry streams it whole', async () => {
  const opened = await api.open(path.join(fixtures, 'plain.hv3'));
  const out = path.join(work, 'big.out');
  await pipeline(opened.read(opened.entries.find((entry) => entry.name === 'big.bin')), fs.createWriteStream(out));
  assert.ok(fs.readFileSync(out).equals(run(native, ['cat', 'plain.hv3', 'big.bin'], fixtures).stdout));
  opened.close();
});

fs.rmSync(work, {recursive: true, force: true});
end();
