// Small archives for the web tests, laid out byte by byte: the root chunk holds HEAD, then a
// FINF chunk per entry, then a FILE chunk per entry, as the project's writer lays them out.
import fs from 'node:fs';
import path from 'node:path';

// CRC-32 bit by bit, as the archives' stored checksums are made: Node's own zlib.crc32 came in
// Node 20.15, and Debian 12's Node is 18.
export function referenceCrc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) {
      crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
    }
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A run of named checks: a failure is printed and counted, and the run goes on; end() prints the
// count and ends the process with its status.
// ORVANE_WEB_CHECKS (a regular expression) runs only the checks whose names it matches.
export function checkRun() {
  let passed = 0;
  let failed = 0;
  const wanted = process.env.ORVANE_WEB_CHECKS ? new RegExp(process.env.ORVANE_WEB_CHECKS) : null;
  return {
    async check(name, body) {
      if (wanted && !wanted.test(name)) return;
      try {
        await body();
        passed++;
      } catch (error) {
        failed++;
        console.log(`FAILED ${name}\n${error.stack || error}`);
      }
    },
    end() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed === 0 ? 0 : 1);
    },
  };
}

// fixtureSet() and the sample, written into WORK/fixtures: that folder, and the set.
export function writeFixtures(work, sample) {
  const fixtures = path.join(work, 'fixtures');
  fs.mkdirSync(fixtures);
  const set = fixtureSet();
  for (const [name, bytes] of Object.entries(set)) fs.writeFileSync(path.join(fixtures, name), bytes);
  fs.copyFileSync(sample, path.join(fixtures, 'sample.hv3'));
  return {fixtures, set};
}

function tag(text) {
  return Buffer.from(text, 'latin1');
}

function record(code, value) {
  const head = Buffer.alloc(8);
  tag(code).copy(head, 0);
  head.writeInt32LE(value.length, 4);
  return Buffer.concat([head, value]);
}

function text(value) {
  return Buffer.from(value, 'utf16le');
}

function int32(value) {
  const bytes = Buffer.alloc(4);
  bytes.writeInt32LE(value, 0);
  return bytes;
}

function uint32(value) {
  const bytes = Buffer.alloc(4);
  bytes.writeUInt32LE(value >>> 0, 0);
  return bytes;
}

function chunk(code, attributes, subChunks, data) {
  const head = Buffer.alloc(16);
  tag(code).copy(head, 0);
  head.writeInt32LE(attributes.length, 4);
  head.writeInt32LE(subChunks.length, 8);
  head.writeInt32LE(data.length, 12);
  return Buffer.concat([head, attributes, subChunks, data]);
}

// 2024-03-15T09:00:00Z as a FILETIME.
const kTime = Buffer.from('00e80229b776da01', 'hex');

// entries: [{name, data (Buffer), position (optional: a POS4 that lies), crc (optional: a CRC3 that
// lies)}]; title: the header's title.
export function makeArchive(entries, title = 'Test') {
  const head = chunk('HEAD', Buffer.concat([record('TITL', text(title)), record('VERS', int32(3))]),
                     Buffer.alloc(0), Buffer.alloc(0));
  const finfSize = (entry) => 16 + (8 + text(entry.name).length) + 4 * (8 + 4) + (8 + 8);
  let position = 16 + head.length + entries.reduce((sum, entry) => sum + finfSize(entry), 0);
  const finfs = [];
  const files = [];
  for (const entry of entries) {
    finfs.push(chunk('FINF', Buffer.concat([
      record('NAME', text(entry.name)), record('POS4', int32(entry.position ?? position)), record('SIZE', int32(entry.data.length)),
      record('CRC3', uint32(entry.crc ?? referenceCrc32(entry.data))), record('MTIM', kTime),
      record('DIRE', int32(0)),
    ]), Buffer.alloc(0), Buffer.alloc(0)));
    const file = chunk('FILE', Buffer.alloc(0), Buffer.alloc(0), entry.data);
    files.push(file);
    position += file.length;
  }
  return chunk('HV30', Buffer.alloc(0), Buffer.concat([head, ...finfs, ...files]), Buffer.alloc(0));
}

// Bytes that vary, so a misplaced block shows.
export function pattern(size, seed = 1) {
  const bytes = Buffer.alloc(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    bytes[i] = x & 0xff;
  }
  return bytes;
}

// The fixtures every web test uses, by file name.
export function fixtureSet() {
  const plain = makeArchive([
    {name: 'readme.txt', data: Buffer.from('hello from the archive\n')},
    {name: 'docs/notes.md', data: Buffer.from('# Notes\n')},
    {name: 'big.bin', data: pattern(3 * 1024 * 1024 + 17)},
    {name: '빈 파일.txt', data: Buffer.alloc(0)},
  ], '시험');
  const unsafe = makeArchive([
    {name: '../escape.txt', data: Buffer.from('outside')},
    {name: '/absolute.txt', data: Buffer.from('absolute')},
    {name: 'ok.txt', data: Buffer.from('fine')},
  ]);
  const cut = plain.subarray(0, plain.length - 1000);
  const many = makeArchive(Array.from({length: 300}, (_, i) => ({name: `part${i % 7}/file${i}.txt`, data: pattern(100 + i * 37, i + 1)})));
  return {
    'plain.hv3': plain,
    'unsafe.hv3': unsafe,
    'cut.hv3': cut,
    'many.hv3': many,
    // Entries far apart: opening must not read what lies between their headers.
    'spread.hv3': makeArchive(Array.from({length: 16}, (_, i) => ({name: `part${i}.bin`, data: Buffer.alloc(2 << 20, i)}))),
    'file-then-folder.hv3': makeArchive([
      {name: 'docs', data: Buffer.from('a file named docs')},
      {name: 'docs/inside.txt', data: Buffer.from('needs docs to be a folder')},
    ]),
    'bad-position.hv3': makeArchive([
      {name: 'first.txt', data: Buffer.from('first')},
      {name: 'misplaced.txt', data: Buffer.from('the table points elsewhere'), position: 20},
      {name: 'last.txt', data: Buffer.from('last')},
    ]),
    // The first entry's data differs from its checksum; only the second shows that the checksums
    // are CRC-32.
    'damaged.hv3': makeArchive([
      {name: 'damaged.bin', data: pattern(2 * 1024 * 1024, 7), crc: referenceCrc32(pattern(2 * 1024 * 1024, 8))},
      {name: 'sound.txt', data: Buffer.from('sound\n')},
    ]),
    'not-an-archive.hv3': Buffer.from('this is plain text, not an archive\n'),
  };
}

// More entries than a classic ZIP's end record can count (65,535), each of a few bytes.
export function manyEntries(count) {
  return makeArchive(Array.from({length: count}, (_, i) => ({name: `d${i % 100}/f${i}.txt`, data: Buffer.from(`${i}\n`)})));
}
