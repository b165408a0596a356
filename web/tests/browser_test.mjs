// The web page in Debian's headless Chromium, from file:// and from a static server on
// 127.0.0.1: archives handed in through the file input, the table, the warnings, the bytes of a
// downloaded entry and of the ZIP, the folder written (into the origin-private file system), a
// screenshot, and no network request once the page is loaded.
// Then the npm package's browser entry in a module worker of a plain page on the same server.
// node browser_test.mjs ORVANE.HTML SAMPLE.hv3 SCREENSHOT.png
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { checkRun, manyEntries, pattern, referenceCrc32, writeFixtures } from './fixtures.mjs';

const [page, sample, screenshot] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-browser-test-'));
const {check, end} = checkRun();

await check('the page carries its licence', () => {
  assert.match(fs.readFileSync(page, 'utf8'), /^<!DOCTYPE html>\n<!--\nMIT License\n/);
});

const {fixtures, set} = writeFixtures(work, sample);
const site = path.join(work, 'site');
fs.mkdirSync(site);
fs.copyFileSync(page, path.join(site, 'orvane.html'));
// The package's browser entry, as a bundler would serve it, and a page whose worker uses it.
fs.cpSync(path.join(path.dirname(page), 'npm'), path.join(site, 'pkg'), {recursive: true});
fs.writeFileSync(path.join(site, 'pkg', 'test.html'), '<!DOCTYPE html><meta charset="utf-8"><input type="file" id="archive">');
fs.writeFileSync(path.join(site, 'pkg', 'test-worker.mjs'), `
import { open, OrvaneError } from './browser.mjs';
onmessage = async (event) => {
  try {
    const archive = await open(event.data);
    const big = archive.entries.find((entry) => entry.name === 'big.bin');
    const bytes = new Uint8Array(await new Response(archive.read(big)).arrayBuffer());
    const root = await navigator.storage.getDirectory();
    const into = await root.getDirectoryHandle('package-' + Date.now(), {create: true});
    const unpacked = await archive.unpack(into);
    const readme = await (await (await into.getFileHandle('readme.txt')).getFile()).text();
    await root.removeEntry(into.name, {recursive: true});
    let refused = '';
    try { await open(new File(['not an archive'], 'x.hv3')); } catch (error) { refused = error instanceof OrvaneError ? error.kind : String(error); }
    postMessage({title: archive.header.titl, count: archive.entries.length, bigLength: bytes.length,
                 bigSum: bytes.reduce((sum, byte) => (sum + byte) % 65521, 0), written: unpacked.written, readme, refused,
                 list: archive.listText()});
  } catch (error) {
    postMessage({error: String(error && error.stack || error)});
  }
};
`);

// The entries of plain.hv3, as the fixture holds them.
function plainEntries() {
  return {'readme.txt': Buffer.from('hello from the archive\n'), 'docs/notes.md': Buffer.from('# Notes\n'),
          'big.bin': pattern(3 * 1024 * 1024 + 17), '빈 파일.txt': Buffer.alloc(0)};
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForFile(folder, name, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const full = path.join(folder, name);
    if (fs.existsSync(full) && !fs.existsSync(full + '.crdownload')) {
      const size = fs.statSync(full).size;
      await new Promise((resolve) => setTimeout(resolve, 200));
      if (fs.statSync(full).size === size) return fs.readFileSync(full);
    }
    if (Date.now() > deadline) throw new Error(`no download ${name} in ${folder}: ${fs.readdirSync(folder)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The files of a stored ZIP, checked against their CRC-32.
function readZip(bytes) {
  const files = {};
  let at = 0;
  while (bytes.readUInt32LE(at) === 0x04034b50) {
    assert.equal(bytes.readUInt16LE(at + 8), 0, 'stored');
    const crc = bytes.readUInt32LE(at + 14);
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28);
    const name = bytes.subarray(at + 30, at + 30 + nameLength).toString('utf8');
    const data = bytes.subarray(at + 30 + nameLength + extra, at + 30 + nameLength + extra + size);
    assert.equal(referenceCrc32(data), crc, `CRC of ${name}`);
    files[name] = Buffer.from(data);
    at += 30 + nameLength + extra + size;
  }
  assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'the central directory follows');
  return files;
}

// Clicks `button` in the section of `archive` (in the row of `entry` when given) once the page
// is idle, and gives the status line once the work is done.
async function clickAndWait(tab, archive, button, entry) {
  await tab.waitForFunction(() => !document.body.classList.contains('busy'));
  return tab.evaluate(async (archive, button, entry) => {
    const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === archive);
    const status = s.querySelector('.status');
    status.textContent = '';
    const scope = entry ? Array.from(s.querySelectorAll('tbody tr')).find((r) => r.querySelector('td.name').textContent === entry) : s;
    scope.querySelector(button).click();
    while (!status.textContent) await new Promise((resolve) => setTimeout(resolve, 50));
    return status.textContent;
  }, archive, button, entry);
}

async function rowsOf(tab, archive) {
  return tab.evaluate((archive) => {
    const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === archive);
    return Array.from(s.querySelectorAll('tbody tr')).map((r) => ({name: r.querySelector('td.name').textContent,
      title: r.querySelector('td.name').title, bad: r.classList.contains('bad')}));
  }, archive);
}

// A ZIP as three tools read it: `unzip -t` (and the names `unzip -Z1` lists), bsdtar's listing,
// and Python's zipfile (the first bad member, names, times, the system that made each entry).
const kPythonZipCheck = `
import json, struct, sys, time, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    infos = z.infolist()
    def unix_time(extra):
        at = 0
        while at + 4 <= len(extra):
            tag, size = struct.unpack_from('<HH', extra, at)
            if tag == 0x5455:
                return struct.unpack_from('<I', extra, at + 5)[0]
            at += 4 + size
        return None
    print(json.dumps({'bad': z.testzip(), 'names': [i.filename for i in infos],
                      'unixTimes': [unix_time(i.extra) for i in infos],
                      'localTimes': [list(i.date_time) for i in infos],
                      'expectedLocal': list(time.localtime(1710493200)[:6]),
                      'madeBy': [i.create_system for i in infos]}))
`;
function zipCheck(zip) {
  const options = {encoding: 'utf8', maxBuffer: 1 << 28};
  const unzip = spawnSync('unzip', ['-t', zip], options);
  const unzipNames = spawnSync('unzip', ['-Z1', zip], options).stdout.split('\n').filter(Boolean);
  const bsdtar = spawnSync('bsdtar', ['-tf', zip], options).stdout;
  const python = spawnSync('python3', ['-c', kPythonZipCheck, zip], options);
  assert.equal(python.status, 0, python.stderr);
  return {unzip, unzipNames, bsdtar, python: JSON.parse(python.stdout)};
}

const browser = await puppeteer.launch({
  executablePath: '/usr/lib/chromium/chromium',
  headless: true,
  args: ['--no-sandbox', '--lang=en-US'],
  userDataDir: path.join(work, 'profile'),
});

async function exercise(url, label, {folder}) {
  const tab = await browser.newPage();
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const session = await tab.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  const errors = [];
  tab.on('pageerror', (error) => errors.push(String(error)));
  await tab.goto(url, {waitUntil: 'load'});
  const requests = [];
  tab.on('request', (request) => { if (!/^(blob|data):/.test(request.url())) requests.push(request.url()); });

  const input = await tab.$('#files');
  await input.uploadFile(...['sample.hv3', 'plain.hv3', 'unsafe.hv3', 'cut.hv3', 'not-an-archive.hv3', 'bad-position.hv3',
                             'damaged.hv3', 'spread.hv3'].map((name) => path.join(fixtures, name)));
  await tab.waitForFunction(() => document.body.dataset.opened === '8', {timeout: 30000});
  const shown = await tab.evaluate(() => Array.from(document.querySelectorAll('section.archive')).map((s) => ({
    name: s.querySelector('h2').textContent,
    warning: s.querySelector('.warning')?.textContent || '',
    info: s.querySelector('pre.info')?.textContent || '',
    rows: Array.from(s.querySelectorAll('tbody tr')).map((r) => Array.from(r.querySelectorAll('td')).slice(0, 3).map((c) => c.textContent)),
    problems: Array.from(s.querySelectorAll('.problems li')).map((li) => li.textContent),
    sizeTitles: Array.from(s.querySelectorAll('tbody td.size')).map((c) => c.title),
    totals: s.querySelector('.totals')?.textContent || '',
  })));
  const by = Object.fromEntries(shown.map((s) => [s.name, s]));

  await check(`${label}: saving into a folder is offered only where the page can write one`, async () => {
    await tab.waitForFunction(() => document.body.dataset.folders !== undefined);
    const hidden = await tab.evaluate(() => Array.from(document.querySelectorAll('button.save-folder'), (button) => button.hidden));
    assert.ok(hidden.length > 0);
    assert.deepEqual([...new Set(hidden)], [!folder]);
  });

  await check(`${label}: the table and the header record`, () => {
    assert.deepEqual(by['sample.hv3'].rows.map((r) => r[2]),
                     ['읽어보세요.txt', '빈 파일.txt', '봄날의 노래.txt', '목록.csv', 'notes.md']);
    assert.deepEqual(by['sample.hv3'].rows[2].slice(0, 2), ['9.2 KiB', '2024-03-15T09:00:00Z']);
    assert.deepEqual(by['plain.hv3'].rows.map((r) => r[0]), ['23 B', '8 B', '3.0 MiB', '0 B']);
    assert.deepEqual(by['plain.hv3'].sizeTitles, ['23', '8', '3145745', '0']);
    assert.equal(by['plain.hv3'].totals, '4 entries, 3.0 MiB');
    assert.match(by['sample.hv3'].info, /^Title:\s+봄날의 기록$/m);
    assert.match(by['plain.hv3'].info, /^Title:\s+시험$/m);
  });
  await check(`${label}: the warnings`, () => {
    assert.equal(by['not-an-archive.hv3'].warning, 'not an HV3 file: not-an-archive.hv3');
    // Opened for what it holds, in the words of `orvane list` (node_test.mjs holds those to the native ones).
    assert.equal(by['cut.hv3'].warning,
                 'cut.hv3: cut short at byte 3145324: 2 of 4 entries lost');
    assert.deepEqual(by['cut.hv3'].rows.map((r) => r[2]), ['readme.txt', 'docs/notes.md', 'big.bin', '빈 파일.txt']);
    assert.deepEqual(by['cut.hv3'].problems, ['big.bin: data cut short: 3144761 of 3145745 bytes',
                                              '빈 파일.txt: its chunk header is cut short']);
    assert.deepEqual(by['unsafe.hv3'].problems, ['../escape.txt: unsafe name (..)', '/absolute.txt: unsafe name (absolute path)']);
    assert.equal(by['sample.hv3'].warning + by['plain.hv3'].warning + by['damaged.hv3'].warning, '');
    // The words of `orvane test` for the entry (node_test.mjs compares those with the native ones).
    assert.deepEqual(by['bad-position.hv3'].problems,
                     ['misplaced.txt: damaged entry (no data of its size where the file table says)']);
  });
  await check(`${label}: opening reads little more than the chunk headers`, async () => {
    const read = await tab.evaluate(() => Number(Array.from(document.querySelectorAll('section.archive'))
      .find((x) => x.querySelector('h2').textContent === 'spread.hv3').dataset.readAtOpen));
    assert.equal(fs.statSync(path.join(fixtures, 'spread.hv3')).size > 32 << 20, true);
    assert.ok(read < 2 << 20, `${read} bytes read to open 32 MiB of 16 entries`);
  });
  await check(`${label}: sorting and filtering`, async () => {
    const names = await tab.evaluate(async () => {
      const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'sample.hv3');
      s.querySelector('th[data-key="size"]').click();
      const bySize = Array.from(s.querySelectorAll('tbody td.name')).map((c) => c.textContent);
      const filter = s.querySelector('input.filter');
      filter.value = '.TXT';
      filter.dispatchEvent(new Event('input'));
      const filtered = Array.from(s.querySelectorAll('tbody td.name')).map((c) => c.textContent);
      return {bySize, filtered};
    });
    assert.deepEqual(names.bySize, ['빈 파일.txt', '목록.csv', 'notes.md', '읽어보세요.txt', '봄날의 노래.txt']);
    assert.deepEqual(names.filtered, ['빈 파일.txt', '읽어보세요.txt', '봄날의 노래.txt']);
  });
  const want = plainEntries();
  await check(`${label}: one entry downloaded`, async () => {
    await tab.evaluate(() => {
      const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'plain.hv3');
      Array.from(s.querySelectorAll('tbody tr')).find((r) => r.querySelector('td.name').textContent === 'big.bin')
        .querySelector('button.download').click();
    });
    assert.ok((await waitForFile(downloads, 'big.bin')).equals(want['big.bin']));
  });
  await check(`${label}: one entry opened in a tab`, async () => {
    await tab.evaluate(() => {
      const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'plain.hv3');
      Array.from(s.querySelectorAll('tbody tr')).find((r) => r.querySelector('td.name').textContent === 'readme.txt')
        .querySelector('button').id = 'open-readme';
    });
    const opened = browser.waitForTarget((target) => target.url().startsWith('blob:') && target.type() === 'page', {timeout: 20000});
    await tab.click('#open-readme');
    const shown = await (await opened).page();
    await shown.waitForFunction(() => document.body && document.body.innerText.length > 0);
    assert.equal(await shown.evaluate(() => document.body.innerText), 'hello from the archive\n');
    await shown.close();
  });
  await check(`${label}: the ZIP`, async () => {
    await tab.evaluate(() => {
      Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'plain.hv3')
        .querySelector('button.save-zip').click();
    });
    const files = readZip(await waitForFile(downloads, 'plain.zip'));
    assert.deepEqual(Object.keys(files).sort(), ['big.bin', 'docs/notes.md', 'readme.txt', '빈 파일.txt']);
    for (const name of Object.keys(files)) assert.ok(files[name].equals(want[name]), name);
  });
  await check(`${label}: a damaged entry in the ZIP keeps its stored checksum`, async () => {
    const status = await clickAndWait(tab, 'damaged.hv3', 'button.save-zip');
    assert.equal(status, 'Saved: 2 files, damaged: 1');
    const zip = path.join(downloads, 'damaged.zip');
    fs.writeFileSync(zip, await waitForFile(downloads, 'damaged.zip'));
    const checked = zipCheck(zip);
    assert.equal(checked.unzip.status, 2, checked.unzip.stdout);
    // unzip names the CRC it computed, then the one the ZIP records: the archive's own.
    const stored = referenceCrc32(pattern(2 * 1024 * 1024, 8)).toString(16).padStart(8, '0');
    const computed = referenceCrc32(pattern(2 * 1024 * 1024, 7)).toString(16).padStart(8, '0');
    assert.match(checked.unzip.stdout, new RegExp(`testing: damaged\\.bin +bad CRC ${computed} +\\(should be ${stored}\\)`));
    assert.match(checked.unzip.stdout, /testing: sound\.txt +OK/);
    assert.deepEqual(checked.python.bad, 'damaged.bin');
    assert.deepEqual(checked.python.names, ['damaged.bin', 'sound.txt']);
    const rows = await rowsOf(tab, 'damaged.hv3');
    assert.deepEqual(rows.filter((r) => r.bad).map((r) => r.name), ['damaged.bin']);
    assert.match(rows.find((r) => r.name === 'damaged.bin').title, /^checksum mismatch \(stored [0-9a-f]{8}, computed [0-9a-f]{8}\)$/);
  });
  await check(`${label}: the ZIP as ZIP tools read it (names, times, checksums)`, async () => {
    const checked = zipCheck(path.join(downloads, 'plain.zip'));
    assert.equal(checked.unzip.status, 0, checked.unzip.stdout + checked.unzip.stderr);
    assert.equal(checked.python.bad, null);
    assert.deepEqual(checked.python.names, ['readme.txt', 'docs/notes.md', 'big.bin', '빈 파일.txt']);
    // 2024-03-15T09:00:00Z, as a Unix time and as the local time of the MS-DOS fields.
    assert.deepEqual(checked.python.unixTimes, [1710493200, 1710493200, 1710493200, 1710493200]);
    assert.deepEqual(new Set(checked.python.localTimes.map(String)), new Set([String(checked.python.expectedLocal)]));
    assert.deepEqual(checked.python.madeBy, [3, 3, 3, 3]);
    assert.deepEqual(checked.bsdtar.split('\n').filter(Boolean), ['readme.txt', 'docs/notes.md', 'big.bin', '빈 파일.txt']);
    assert.deepEqual(checked.unzipNames, ['readme.txt', 'docs/notes.md', 'big.bin', '빈 파일.txt']);
  });
  await check(`${label}: downloads say what is wrong`, async () => {
    const before = fs.readdirSync(downloads).sort();
    // An entry cut short is not handed on: a partial file would pass for it.
    assert.equal(await clickAndWait(tab, 'cut.hv3', 'button.download', 'big.bin'),
                 'big.bin: data cut short: 3144761 of 3145745 bytes');
    assert.deepEqual(fs.readdirSync(downloads).sort(), before);
    // A damaged one is, with the reason.
    assert.match(await clickAndWait(tab, 'damaged.hv3', 'button.download', 'damaged.bin'),
                 /^damaged\.bin: checksum mismatch \(stored [0-9a-f]{8}, computed [0-9a-f]{8}\)$/);
    assert.ok((await waitForFile(downloads, 'damaged.bin')).equals(pattern(2 * 1024 * 1024, 7)));
  });
  if (folder) {
    await check(`${label}: a damaged entry saved into a folder is written and reported`, async () => {
      const answer = await tab.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        const into = await root.getDirectoryHandle('damaged-' + Date.now(), {create: true});
        const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'damaged.hv3');
        await s.saveInto(into);
        const size = (await (await (await into.getDirectoryHandle('damaged')).getFileHandle('damaged.bin')).getFile()).size;
        await root.removeEntry(into.name, {recursive: true});
        return {size, status: s.querySelector('.status').textContent};
      });
      assert.deepEqual(answer, {size: 2 * 1024 * 1024, status: 'Saved: 2 files, damaged: 1'});
    });
    await check(`${label}: the folder written`, async () => {
      const written = await tab.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        const folder = await root.getDirectoryHandle('unpacked-' + Date.now(), {create: true});
        const found = {};
        for (const name of ['plain.hv3', 'unsafe.hv3']) {
          const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === name);
          const into = await folder.getDirectoryHandle(name, {create: true});
          await s.saveInto(into);
          const walk = async (dir, prefix) => {
            for await (const [entryName, handle] of dir.entries()) {
              if (handle.kind === 'directory') await walk(handle, prefix + entryName + '/');
              else {
                const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
                let text = '';
                for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
                found[name + ':' + prefix + entryName] = btoa(text);
              }
            }
          };
          await walk(into, '');
        }
        await root.removeEntry(folder.name, {recursive: true});
        return found;
      });
      const expected = {};
      // Each into a folder named after its archive, inside the folder chosen.
      for (const name of ['readme.txt', 'docs/notes.md', 'big.bin', '빈 파일.txt']) expected['plain.hv3:plain/' + name] = want[name].toString('base64');
      expected['unsafe.hv3:unsafe/ok.txt'] = Buffer.from('fine').toString('base64');
      assert.deepEqual(Object.keys(written).sort(), Object.keys(expected).sort());
      for (const name of Object.keys(expected)) assert.ok(written[name] === expected[name], `the bytes of ${name}`);
    });
  }
  await check(`${label}: no network request, no script error`, () => {
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
  });
  return tab;
}

const port = await freePort();
const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site],
                     {stdio: 'ignore'});
try {
  await exercise(`file://${path.join(site, 'orvane.html')}`, 'file://', {folder: false});
  // The server needs a moment to listen.
  for (let tries = 0; ; tries++) {
    const ready = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (ready || tries > 100) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const tab = await exercise(`http://127.0.0.1:${port}/orvane.html`, 'http', {folder: true});
  await tab.screenshot({path: screenshot, fullPage: true});
  await check('70,000 entries through the ZIP (ZIP64 end records), the controls off meanwhile, and cancelled', async () => {
    fs.writeFileSync(path.join(fixtures, 'seventy.hv3'), manyEntries(70000));
    const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
    const session = await tab.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
    await (await tab.$('#files')).uploadFile(path.join(fixtures, 'seventy.hv3'));
    await tab.waitForFunction(() => document.body.dataset.opened === '9', {timeout: 120000});
    const during = await tab.evaluate(() => {
      const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'seventy.hv3');
      s.querySelector('.status').textContent = '';
      s.querySelector('button.save-zip').click();
      return {zip: s.querySelector('button.save-zip').disabled, input: document.getElementById('files').disabled,
              work: !document.getElementById('work').hidden};
    });
    assert.deepEqual(during, {zip: true, input: true, work: true});
    const saved = await tab.waitForFunction(() => Array.from(document.querySelectorAll('section.archive'))
      .find((x) => x.querySelector('h2').textContent === 'seventy.hv3').querySelector('.status').textContent, {timeout: 240000});
    assert.equal(await saved.jsonValue(), 'Saved: 70000 files');
    const zip = path.join(downloads, 'seventy.zip');
    fs.writeFileSync(zip, await waitForFile(downloads, 'seventy.zip', 60000));
    const checked = zipCheck(zip);
    assert.equal(checked.unzip.status, 0, checked.unzip.stdout.slice(-2000) + checked.unzip.stderr);
    assert.equal(checked.python.bad, null);
    assert.equal(checked.python.names.length, 70000);
    assert.equal(checked.python.names[69999], 'd99/f69999.txt');
    assert.equal(checked.bsdtar.split('\n').filter(Boolean).length, 70000);
    assert.equal(await tab.evaluate(() => document.getElementById('files').disabled), false);

    // Asked to stop, it stops between entries and offers nothing.
    const before = fs.readdirSync(downloads).sort();
    const status = await tab.evaluate(async () => {
      const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'seventy.hv3');
      const line = s.querySelector('.status');
      line.textContent = '';
      s.querySelector('button.save-zip').click();
      document.getElementById('cancel').click();
      while (!line.textContent) await new Promise((resolve) => setTimeout(resolve, 50));
      return line.textContent;
    });
    assert.equal(status, 'Cancelled');
    assert.deepEqual(fs.readdirSync(downloads).sort(), before);
  });
  await check('a large table is drawn a page of rows at a time, the next when its end comes into view', async () => {
    const counts = await tab.evaluate(async () => {
      const s = Array.from(document.querySelectorAll('section.archive')).find((x) => x.querySelector('h2').textContent === 'seventy.hv3');
      const rows = () => s.querySelectorAll('tbody tr').length;
      const first = {rows: rows(), more: s.querySelector('.more').textContent};
      s.querySelector('.more').scrollIntoView();
      for (let wait = 0; wait < 400 && rows() === first.rows; wait++) await new Promise((resolve) => setTimeout(resolve, 50));
      const scrolled = {rows: rows(), more: s.querySelector('.more').textContent};
      const filter = s.querySelector('input.filter');
      filter.value = 'f6999';
      filter.dispatchEvent(new Event('input'));
      return {first, scrolled, filtered: Array.from(s.querySelectorAll('tbody td.name'), (c) => c.textContent),
              filteredMore: s.querySelector('.more').textContent};
    });
    assert.deepEqual(counts.first, {rows: 200, more: '69800 more: filter to narrow them down'});
    assert.equal(counts.scrolled.rows % 200, 0);
    assert.ok(counts.scrolled.rows >= 400, `${counts.scrolled.rows} rows`);
    assert.equal(counts.scrolled.more, `${70000 - counts.scrolled.rows} more: filter to narrow them down`);
    assert.deepEqual(counts.filtered, ['d99/f6999.txt', ...Array.from({length: 10}, (_, i) => `d9${i}/f6999${i}.txt`)]);
    assert.equal(counts.filteredMore, '');
  });
  await check('the package in a module worker', async () => {
    const plain = await browser.newPage();
    await plain.goto(`http://127.0.0.1:${port}/pkg/test.html`, {waitUntil: 'load'});
    await (await plain.$('#archive')).uploadFile(path.join(fixtures, 'plain.hv3'));
    const answer = await plain.evaluate(() => new Promise((resolve) => {
      const worker = new Worker('test-worker.mjs', {type: 'module'});
      worker.onmessage = (event) => resolve(event.data);
      worker.onerror = (event) => resolve({error: event.message});
      worker.postMessage(document.getElementById('archive').files[0]);
    }));
    assert.equal(answer.error, undefined);
    const big = pattern(3 * 1024 * 1024 + 17);
    assert.deepEqual({...answer, list: undefined}, {title: '시험', count: 4, bigLength: big.length,
      bigSum: big.reduce((sum, byte) => (sum + byte) % 65521, 0), written: 4, readme: 'hello from the archive\n',
      refused: 'not-an-archive', list: undefined});
    assert.match(answer.list, /^ +3145745 {2}2024-03-15T09:00:00Z {2}big\.bin$/m);
  });
  await check('the language switch, remembered across visits', async () => {
    const other = await browser.newPage();
    await other.goto(`http://127.0.0.1:${port}/orvane.html`, {waitUntil: 'load'});
    const drop = () => other.evaluate(() => document.getElementById('drop-text').textContent);
    assert.match(await drop(), /^Drop HV3 files here/);
    await Promise.all([other.waitForNavigation(), other.click('#language')]);
    assert.match(await drop(), /끌어다 놓거나/);
    await other.reload({waitUntil: 'load'});
    assert.match(await drop(), /끌어다 놓거나/);
    assert.equal(await other.evaluate(() => document.documentElement.lang), 'ko');
    await Promise.all([other.waitForNavigation(), other.click('#language')]);
    assert.match(await drop(), /^Drop HV3 files here/);
    await other.evaluate(() => localStorage.removeItem('orvane-language'));  // the choice this check made
    await other.close();
  });
  await check('Korean where the browser is Korean', async () => {
    const korean = await browser.newPage();
    await korean.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'language', {get: () => 'ko-KR'}));
    await korean.goto(`http://127.0.0.1:${port}/orvane.html`, {waitUntil: 'load'});
    await (await korean.$('#files')).uploadFile(path.join(fixtures, 'not-an-archive.hv3'), path.join(fixtures, 'unsafe.hv3'));
    await korean.waitForFunction(() => document.body.dataset.opened === '2', {timeout: 30000});
    const texts = await korean.evaluate(() => ({
      drop: document.getElementById('drop-text').textContent,
      warning: document.querySelector('.warning').textContent,
      info: document.querySelector('pre.info').textContent,
      problems: Array.from(document.querySelectorAll('.problems li')).map((li) => li.textContent),
    }));
    assert.match(texts.drop, /끌어다 놓거나/);
    // The header's labels in Korean, as the command line gives them.
    assert.match(texts.info, /^제목: +Test$/m);
    assert.equal(texts.warning, 'HV3 파일이 아닌듯?: not-an-archive.hv3');
    assert.equal(texts.problems.length, 2);
    assert.doesNotMatch(texts.problems.join('\n'), /unsafe name/);
  });
} finally {
  server.kill();
  await browser.close();
  fs.rmSync(work, {recursive: true, force: true});
}
end();
