// The web page in Debian's headless Chromium, from file:// and from a static server on
// 127.0.0.1: archives handed in through the file input, the table, the warnings, the bytes of a
// downloaded entry and of the ZIP, the folder written (into the origin-private file system), a
// screenshot, and no network request once the page is loaded.
// Then the npm package's browser entry in a module worker of a plain page on the same server.
// node browser_test.mjs ORVANE.HTML SAMPLE.hv3 SCREENSHOT.png
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { checkRun, pattern, referenceCrc32, writeFixtures } from './fixtures.mjs';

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
  await input.uploadFile(...['sample.hv3', 'plain.hv3', 'unsafe.hv3', 'cut.hv3', 'not-an-archive.hv3', 'bad-position.hv3']
    .map((name) => path.join(fixtures, name)));
  await tab.waitForFunction(() => document.body.dataset.opened === '6', {timeout: 30000});
  const shown = await tab.evaluate(() => Array.from(document.querySelectorAll('section.archive')).map((s) => ({
    name: s.querySelector('h2').textContent,
    warning: s.querySelector('.warning')?.textContent || '',
    info: s.querySelector('pre.info')?.textContent || '',
    rows: Array.from(s.querySelectorAll('tbody tr')).map((r) => Array.from(r.querySelectorAll('td')).slice(0, 3).map((c) => c.textContent)),
    problems: Array.from(s.querySelectorAll('.problems li')).map((li) => li.textContent),
  })));
  const by = Object.fromEntries(shown.map((s) => [s.name, s]));

  await check(`${label}: the table and the header record`, () => {
    assert.deepEqual(by['sample.hv3'].rows.map((r) => r[2]),
                     ['읽어보세요.txt', '빈 파일.txt', '봄날의 노래.txt', '목록.csv', 'notes.md']);
    assert.deepEqual(by['sample.hv3'].rows[2].slice(0, 2), ['9440', '2024-03-15T09:00:00Z']);
    assert.match(by['sample.hv3'].info, /^Title:\s+봄날의 기록$/m);
    assert.match(by['plain.hv3'].info, /^Title:\s+시험$/m);
  });
  await check(`${label}: the warnings`, () => {
    assert.equal(by['not-an-archive.hv3'].warning, 'not an HV3 file: not-an-archive.hv3');
    // A cut archive is shown for what it holds, under the command line's one line about the cut;
    // the entries it took are counted there, not listed as problems.
    assert.match(by['cut.hv3'].warning, /^cut\.hv3: cut short at byte \d+: 2 of 4 entries lost$/);
    assert.deepEqual(by['cut.hv3'].problems, []);
    assert.deepEqual(by['unsafe.hv3'].problems, ['../escape.txt: unsafe name (..)', '/absolute.txt: unsafe name (absolute path)']);
    assert.equal(by['sample.hv3'].warning + by['plain.hv3'].warning, '');
    // The words of `orvane test` for the entry (node_test.mjs compares those with the native ones).
    assert.deepEqual(by['bad-position.hv3'].problems,
                     ['misplaced.txt: damaged entry (no data of its size where the file table says)']);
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
  if (folder) {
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
      for (const name of ['readme.txt', 'docs/notes.md', 'big.bin', '빈 파일.txt']) expected['plain.hv3:' + name] = want[name].toString('base64');
      expected['unsafe.hv3:ok.txt'] = Buffer.from('fine').toString('base64');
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
  await check('Korean where the browser is Korean', async () => {
    const korean = await browser.newPage();
    await korean.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'language', {get: () => 'ko-KR'}));
    await korean.goto(`http://127.0.0.1:${port}/orvane.html`, {waitUntil: 'load'});
    await (await korean.$('#files')).uploadFile(path.join(fixtures, 'not-an-archive.hv3'), path.join(fixtures, 'unsafe.hv3'));
    await korean.waitForFunction(() => document.body.dataset.opened === '2', {timeout: 30000});
    const texts = await korean.evaluate(() => ({
      drop: document.getElementById('drop-text').textContent,
      warning: document.querySelector('.warning').textContent,
      problems: Array.from(document.querySelectorAll('.problems li')).map((li) => li.textContent),
    }));
    assert.match(texts.drop, /끌어다 놓거나/);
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
