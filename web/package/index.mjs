// Orvane for Node: open an HV3 archive, read its header and file table, read entries as streams,
// unpack it into a folder. The engine is the web page's own (orvane-core.mjs), from the same
// sources as the native orvane.
import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { Readable } from 'node:stream';
import { pipeline } from 'node:stream/promises';
import zlib from 'node:zlib';

import createOrvaneCore from './orvane-core.mjs';
import { OrvaneError, crc32 as crc32ByTable, engineStarter } from './engine.mjs';

export { OrvaneError };

function korean() {
  const language = process.env.LC_ALL || process.env.LC_MESSAGES || process.env.LANG || '';
  return language.startsWith('ko');
}
const engine = engineStarter(createOrvaneCore, korean);

function fileSource(fd) {
  const size = fs.fstatSync(fd).size;
  return {
    size,
    read(position, length) {
      const bytes = Buffer.allocUnsafe(length);
      let done = 0;
      while (done < length) {
        const got = fs.readSync(fd, bytes, done, length - done, position + done);
        if (got === 0) break;
        done += got;
      }
      return bytes.subarray(0, done);
    },
  };
}

// Node's own CRC-32 where it has one (Node 20.15 and 22.2 on), the tables before.
const crc32 = typeof zlib.crc32 === 'function' ? (crc, bytes) => zlib.crc32(bytes, crc) : crc32ByTable;

// Sums what `stream` delivers, beside whoever consumes it (a stage of its own in the pipe would
// cost a 1 GiB read half again): `sum.crc` is the CRC-32 of every byte delivered so far.
function sumOf(stream) {
  const sum = {crc: 0};
  stream.on('data', (chunk) => { sum.crc = crc32(sum.crc, chunk); });
  return sum;
}

// The bytes of `data`, handed on as they come; once the reader has taken them all, `verdict()`
// gives the error that fails the stream, or null to end it. The source pauses at each chunk until
// the reader has taken it, so that nothing is left unread for the error to throw away.
function handOn(data, verdict) {
  const out = new Readable({read() { data.resume(); }});
  data.on('data', (chunk) => { if (!out.push(chunk)) data.pause(); });
  data.on('end', () => {
    const error = verdict();
    if (error) out.destroy(error);
    else out.push(null);
  });
  data.on('error', (error) => out.destroy(error));
  return out;
}

class Archive {
  constructor(engine, file, fd, opened) {
    this.engine = engine;
    this.file = file;
    this.fd = fd;
    this.id = opened.id;
    this.enginePath = opened.path;
    this.header = engine.header(this.id);
    this.entries = engine.entries(this.id);
    // An archive cut short is opened for what it holds, as the command line opens it:
    // {text, reason, entries} tells what the cut took, null for a whole archive.
    this.cut = engine.cut(this.id);
  }

  // What `orvane info` and `orvane list` print.
  infoText({all = false} = {}) { return this.engine.infoText(this.id, all); }
  listText({long = false} = {}) { return this.engine.listText(this.id, long); }

  // The entry's bytes as a stream; an entry the archive does not hold whole delivers what is
  // there, then fails with the reason `orvane cat` gives. With `verify` (the default) its bytes
  // are compared with the checksum the archive stores, as `orvane cat` compares them: all of
  // them are delivered, then a mismatch fails the stream ("checksum").
  read(entry, {verify = true} = {}) {
    this.mustBeOpen();
    const index = typeof entry === 'number' ? entry : entry.index;
    const span = this.engine.span(this.id, index);
    if (!span) throw new RangeError(`no entry ${index}`);
    const data = this.dataStream(span);
    if (span.code !== 0) return handOn(data, () => new OrvaneError(span.problem, 'entry', span.code));
    if (!verify) return data;
    // Judged once every byte has passed; if the proof that the archive stores CRC-32 is still
    // missing, a few small entries are read for it.
    const sum = sumOf(data);
    return handOn(data, () => {
      const mismatch = [...this.engine.judgeChecksum(this.id, index, sum.crc), ...this.engine.settleChecksums(this.id)]
        .find((found) => found.index === index);
      return mismatch ? new OrvaneError(mismatch.problem, 'checksum') : null;
    });
  }

  // The bytes at `span`, in 1 MiB chunks: a stream of a 1 GiB file took 0.58 s with them, 0.91 s
  // with 4 MiB ones and 0.70 s with 256 KiB ones, on the build machine.
  dataStream(span) {
    if (span.length === 0) return new Readable({read() { this.push(null); }});
    return fs.createReadStream(null, {fd: this.fd, autoClose: false, start: span.offset,
                                      end: span.offset + span.length - 1, highWaterMark: 1 << 20});
  }

  // Every chosen entry into the folder `into` itself (made when missing): names judged by the
  // unpack rules, folders made one level at a time and never followed through a link, a link at
  // a file's name replaced, never written through; each entry written whole or reported.
  // With `verify` (the default) each entry's bytes are compared with the checksum the archive
  // stores as they are written, by the rule of `orvane unpack`: a mismatch is a problem, and the
  // file is written all the same (its bytes are often mostly right).
  // Returns {written, problems: [{index, name, problem}]}.
  async unpack(into, {include = [], exclude = [], onEntry, verify = true} = {}) {
    this.mustBeOpen();
    const plan = this.engine.plan(this.id, {include, exclude});
    fs.mkdirSync(into, {recursive: true});
    const problems = [];
    let written = 0;
    for (const item of plan.entries) {
      if (item.fate === 'not-chosen') continue;
      if (item.fate === 'skip') {
        problems.push({index: item.index, name: item.name, problem: item.problem});
        continue;
      }
      const parts = item.path.split('/');
      let folder = into;
      let blocked = null;
      for (const part of parts.slice(0, -1)) {
        folder = path.join(folder, part);
        try {
          fs.mkdirSync(folder);
        } catch (error) {
          if (error.code !== 'EEXIST') { blocked = error.message; break; }
        }
        const stat = fs.lstatSync(folder);
        const words = (english) => this.engine.translate(english).replace('{folder}', path.relative(into, folder));
        if (stat.isSymbolicLink()) { blocked = words('the folder {folder} is a link'); break; }
        if (!stat.isDirectory()) { blocked = words('a file stands where the folder {folder} must be'); break; }
      }
      if (blocked) {
        problems.push({index: item.index, name: item.name, problem: blocked});
        continue;
      }
      const target = path.join(folder, parts[parts.length - 1]);
      // Whole or absent, as the command line: damaged data is never written, and the bytes go
      // to a hidden temporary name that takes the entry's name (replacing an old file in one
      // step) only once they are all there.
      if (item.code !== 0) {
        problems.push({index: item.index, name: item.name, problem: item.problem});
        if (onEntry) onEntry(item);
        continue;
      }
      const temporary = path.join(folder, `.${parts[parts.length - 1]}.orvane-${randomBytes(3).toString('hex')}`);
      let sum = null;
      try {
        const out = fs.openSync(temporary, fs.constants.O_WRONLY | fs.constants.O_CREAT | fs.constants.O_EXCL |
                                           fs.constants.O_NOFOLLOW, 0o644);
        const data = this.dataStream(item);
        sum = verify ? sumOf(data) : null;
        await pipeline(data, fs.createWriteStream(null, {fd: out}));
        const stat = fs.lstatSync(target, {throwIfNoEntry: false});
        if (stat && stat.isDirectory()) throw Object.assign(new Error('is a folder'), {code: 'EISDIR'});
        fs.renameSync(temporary, target);
      } catch (error) {
        fs.rmSync(temporary, {force: true});
        problems.push({index: item.index, name: item.name, problem: error.message});
        continue;
      }
      written++;
      if (sum) problems.push(...this.engine.judgeChecksum(this.id, item.index, sum.crc));
      if (onEntry) onEntry(item);
    }
    if (verify) problems.push(...this.engine.settleChecksums(this.id));
    for (const pattern of plan.unmatched) {
      problems.push({index: -1, name: pattern, problem: this.engine.translate('no entry matches')});
    }
    return {written, problems};
  }

  // Every entry read as `orvane test` reads it, nothing written: {sound, problems: [{index,
  // name, problem}]} in table order, with the command line's words; an archive cut short is never
  // sound.
  async test() {
    this.mustBeOpen();
    const problems = [];
    for (const entry of this.entries) {
      const span = this.engine.span(this.id, entry.index);
      if (span.code !== 0) {
        // As orvane test, the cut's own line (archive.cut) counts the entries it took.
        if (!(this.cut && this.cut.entries.includes(entry.index))) {
          problems.push({index: entry.index, name: entry.shown_name, problem: span.problem});
        }
        continue;
      }
      const data = this.dataStream(span);
      const sum = sumOf(data);
      await new Promise((resolve, reject) => { data.on('end', resolve); data.on('error', reject); data.resume(); });
      problems.push(...this.engine.judgeChecksum(this.id, entry.index, sum.crc));
    }
    problems.push(...this.engine.settleChecksums(this.id));
    problems.sort((a, b) => a.index - b.index);
    return {sound: problems.length === 0 && !this.cut,
            problems: problems.map(({index, name, problem}) => ({index, name, problem}))};
  }

  // A closed archive answers no more questions: an OrvaneError of kind "closed".
  mustBeOpen() {
    if (this.fd === null) {
      throw new OrvaneError(korean() ? `HV3 파일이 닫혔음: ${this.file}` : `the archive is closed: ${this.file}`, 'closed');
    }
  }

  close() {
    if (this.fd !== null) {
      this.engine.close(this.id, this.enginePath);
      fs.closeSync(this.fd);
      this.fd = null;
    }
  }
}

function refusal(file, {text, reason, kind}) {
  return new OrvaneError(reason ? `${text}: ${file} (${reason})` : `${text}: ${file}`, kind);
}

// The file at `file` opened for reading, or the refusal the command line gives when it cannot be
// (a folder; no such file, no right to read it, with the system's reason). The name is judged
// first, as the command line judges it before it opens anything.
function openFile(made, file) {
  let fd = null;
  try {
    fd = fs.openSync(file, 'r');
    if (!fs.fstatSync(fd).isDirectory()) return fd;
  } catch (error) {
    if (!error || typeof error.code !== 'string') throw error;
    const named = made.open(path.basename(String(file)), {size: 0, read: () => new Uint8Array(0)});
    if (named.warning && named.warning.reason) throw refusal(file, named.warning);
    if (!named.warning) made.close(named.id, named.path);
    throw refusal(file, made.unopenable(error.code));
  }
  fs.closeSync(fd);
  throw refusal(file, made.unopenable('EISDIR'));
}

// Opens the archive at `file` (a path): its header record and file table are read at once. An
// archive cut short is opened for what it holds, as the command line opens it (`cut`).
export async function open(file) {
  const made = await engine();
  const fd = openFile(made, file);
  const opened = made.open(path.basename(String(file)), fileSource(fd), 1 << 20);
  if (opened.warning) {
    fs.closeSync(fd);
    throw refusal(file, opened.warning);
  }
  if (crc32) made.assumeCrc32(opened.id);
  return new Archive(made, file, fd, opened);
}
