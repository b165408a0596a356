// The WebAssembly build's speed and memory against the native orvane (bench/web_bench.sh).
// node bench/web_bench.mjs NATIVE_ORVANE BUILD_WASM_WEB WORK_FOLDER
// In Node: `list` of 100,000 entries and reading 1 GiB (cat, and the JS API's stream), native
// against the package's command; in Chromium: unpacking into the origin-private file system
// against the rate at which plain JavaScript file.stream() reads the same File, and the
// WebAssembly memory while an archive past 4 GiB is listed and unpacked.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';
import { Writable } from 'node:stream';
import { createRequire } from 'node:module';

const [native, web, work] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(path.resolve('web/tests/package.json'));
const puppeteer = require('puppeteer-core');
const cli = path.join(web, 'orvane-cli.cjs');
fs.mkdirSync(work, {recursive: true});

function seconds(program, args) {
  const best = [];
  for (let run = 0; run < 3; run++) {
    const start = process.hrtime.bigint();
    const result = spawnSync(program, args, {stdio: ['ignore', 'ignore', 'inherit'], maxBuffer: 1 << 30});
    if (result.status !== 0) throw new Error(`${program} ${args.join(' ')}: status ${result.status}`);
    best.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return Math.min(...best);
}

// The archives: 100,000 small entries; one entry of 1 GiB; that one padded past 4 GiB.
const many = path.join(work, 'many.hv3');
if (!fs.existsSync(many)) {
  const folder = path.join(work, 'many');
  for (let d = 0; d < 100; d++) {
    fs.mkdirSync(path.join(folder, `d${d}`), {recursive: true});
    for (let f = 0; f < 1000; f++) fs.writeFileSync(path.join(folder, `d${d}`, `file${f}.txt`), `entry ${d}/${f}\n`);
  }
  spawnSync(native, ['pack', '-o', many, folder], {stdio: 'inherit'});
  fs.rmSync(folder, {recursive: true});
}
const big = path.join(work, 'big.hv3');
if (!fs.existsSync(big)) {
  const folder = path.join(work, 'big');
  fs.mkdirSync(folder, {recursive: true});
  const block = Buffer.alloc(1 << 20);
  for (let i = 0; i < block.length; i++) block[i] = (i * 2654435761) >>> 24;
  const out = fs.openSync(path.join(folder, 'one.bin'), 'w');
  for (let i = 0; i < 1024; i++) { block[0] = i & 0xff; fs.writeSync(out, block); }
  fs.closeSync(out);
  spawnSync(native, ['pack', '-o', big, folder], {stdio: 'inherit'});
  fs.rmSync(folder, {recursive: true});
}
const huge = path.join(work, 'past-4-gib.hv3');
if (!fs.existsSync(huge)) {
  fs.copyFileSync(big, huge);
  fs.truncateSync(huge, 4.5 * 1024 ** 3);  // the archive, then bytes past its root chunk
}

const figures = [];
const row = (what, nativeSeconds, wasmSeconds) => {
  figures.push({what, native: nativeSeconds, wasm: wasmSeconds, ratio: wasmSeconds / nativeSeconds});
  console.log(`${what}: native ${nativeSeconds.toFixed(3)} s, WebAssembly ${wasmSeconds.toFixed(3)} s (${(wasmSeconds / nativeSeconds).toFixed(2)}x)`);
};
row('Node: list of 100,000 entries', seconds(native, ['list', many]), seconds('node', [cli, 'list', many]));
row('Node: cat of a 1 GiB entry', seconds(native, ['cat', big, 'one.bin']), seconds('node', [cli, 'cat', big, 'one.bin']));

// The JS API's stream of the same entry, in this process.
const api = await import(path.join(web, 'npm', 'index.mjs'));
{
  const start = process.hrtime.bigint();
  const archive = await api.open(big);
  await pipeline(archive.read(archive.entries[0]), new Writable({write(chunk, encoding, done) { done(); }}));
  archive.close();
  const apiSeconds = Number(process.hrtime.bigint() - start) / 1e9;
  row('Node: JS API read() of a 1 GiB entry', seconds(native, ['cat', big, 'one.bin']), apiSeconds);
}

// Chromium.
const site = path.join(work, 'site');
fs.mkdirSync(site, {recursive: true});
fs.copyFileSync(path.join(web, 'orvane.html'), path.join(site, 'orvane.html'));
const port = await new Promise((resolve) => {
  const server = net.createServer();
  server.listen(0, '127.0.0.1', () => { const {port: p} = server.address(); server.close(() => resolve(p)); });
});
const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site], {stdio: 'ignore'});
await new Promise((resolve) => setTimeout(resolve, 1000));
const browser = await puppeteer.launch({executablePath: '/usr/lib/chromium/chromium', headless: true,
                                        args: ['--no-sandbox'], userDataDir: path.join(work, 'profile')});
try {
  const tab = await browser.newPage();
  await tab.goto(`http://127.0.0.1:${port}/orvane.html`, {waitUntil: 'load'});
  const openArchive = async (archive) => {
    const before = await tab.evaluate(() => Number(document.body.dataset.opened || 0));
    await (await tab.$('#files')).uploadFile(archive);
    await tab.waitForFunction((n) => Number(document.body.dataset.opened || 0) > n, {timeout: 600000}, before);
  };
  await openArchive(big);
  await openArchive(huge);
  const unpack = (index, label) => tab.evaluate(async (index, label) => {
    const section = document.querySelectorAll('section.archive')[index];
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle(`bench-${label}-${Date.now()}`, {create: true});
    const start = performance.now();
    await section.saveInto(folder);
    const seconds = (performance.now() - start) / 1000;
    await root.removeEntry(folder.name, {recursive: true});
    return {seconds, memory: Number(section.dataset.memory)};
  }, index, label);
  const result = {big: await unpack(0, 'big'), huge: await unpack(1, 'past-4-gib')};
  await openArchive(many);
  result.many = {memory: await tab.evaluate(() => Number(document.querySelectorAll('section.archive')[2].dataset.memory))};
  // file.stream() of the same File, in a fresh input on the same page.
  await tab.evaluate(() => { const extra = document.createElement('input'); extra.type = 'file'; extra.id = 'plain'; document.body.append(extra); });
  await (await tab.$('#plain')).uploadFile(big);
  const streamSeconds = await tab.evaluate(async () => {
    const file = document.getElementById('plain').files[0];
    const start = performance.now();
    const reader = file.stream().getReader();
    let bytes = 0;
    for (;;) { const {done, value} = await reader.read(); if (done) break; bytes += value.length; }
    return (performance.now() - start) / 1000;
  });
  const size = fs.statSync(big).size;
  const unpackRate = size / result.big.seconds / 2 ** 20;
  const streamRate = size / streamSeconds / 2 ** 20;
  console.log(`Chromium: unpack into the private file system ${unpackRate.toFixed(0)} MiB/s, file.stream() ${streamRate.toFixed(0)} MiB/s (${(unpackRate / streamRate).toFixed(2)}x)`);
  figures.push({what: 'Chromium: unpack to OPFS / file.stream()', unpackMiBps: unpackRate, streamMiBps: streamRate, ratio: unpackRate / streamRate});
  const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
  console.log(`Chromium: the 4.5 GiB file (a 1 GiB archive and bytes past it) listed and unpacked in ${result.huge.seconds.toFixed(2)} s; WebAssembly memory then ${mib(result.huge.memory)} MiB`);
  console.log(`Chromium: 100,000 entries listed; WebAssembly memory then ${mib(result.many.memory)} MiB`);
  figures.push({what: 'Chromium: WebAssembly memory (MiB)', past4GiB: result.huge.memory / 2 ** 20, entries100k: result.many.memory / 2 ** 20});
} finally {
  await browser.close();
  server.kill();
}
fs.writeFileSync(path.join(work, 'web-figures.json'), JSON.stringify(figures, null, 2));
