// The browser's side of moving an archive's data, shared by the page's worker and the package's
// browser entry: the archive read in place through FileReaderSync (so: in a Web Worker), an
// entry's bytes a slice of the user's File, written into a folder or placed in a stored ZIP,
// summed (CRC-32) on the way and judged by the engine by the rule of `orvane unpack`. None of it
// holds a large entry in memory whole.
import { crc32 } from './engine.mjs';
import { StoredZip } from './zip_file.mjs';

// The engine's view of a File: large blocks read on demand.
export function fileSource(file) {
  const reader = new FileReaderSync();
  return {
    size: file.size,
    read(position, length) {
      return new Uint8Array(reader.readAsArrayBuffer(file.slice(position, position + length)));
    },
  };
}

// The chunk header at each entry's position, which the plan checks (16 bytes: a FILE chunk of the
// entry's size must begin there), read ahead with the browser's asynchronous reads: a
// synchronous read costs some 5 ms whatever its size, an asynchronous one about 1.4 ms and
// several run at once, and the headers of entries close together come in one read.
// {headers: a Map from position to bytes, for the engine's source (archive_source.js serves reads
// from it), bytes: how many bytes were read}.
const kChunkHeader = 16;
const kHeaderReadsInFlight = 32;
export async function chunkHeaders(file, entries) {
  const positions = entries.map((entry) => entry.position)
    .filter((position) => position >= 0 && position + kChunkHeader <= file.size).sort((a, b) => a - b);
  const runs = [];  // [first, last] indexes into positions, read as one stretch
  for (let i = 0; i < positions.length;) {
    let last = i;
    while (last + 1 < positions.length && positions[last + 1] - positions[last] <= kGap &&
           positions[last + 1] + kChunkHeader - positions[i] <= kStretch) last++;
    runs.push([i, last]);
    i = last + 1;
  }
  const headers = new Map();
  let bytes = 0;
  let next = 0;
  const readRuns = async () => {
    while (next < runs.length) {
      const [first, last] = runs[next++];
      const start = positions[first];
      const stretch = new Uint8Array(await file.slice(start, positions[last] + kChunkHeader).arrayBuffer());
      bytes += stretch.length;
      for (let i = first; i <= last; i++) {
        headers.set(positions[i], stretch.slice(positions[i] - start, positions[i] - start + kChunkHeader));
      }
    }
  };
  await Promise.all(Array.from({length: kHeaderReadsInFlight}, readRuns));
  return {headers, bytes};
}

// Opens `file` with the engine through `source` (fileSource's, or one that wraps it): the walk,
// then the entries' chunk headers read ahead, then the plan that checks them. {opened} with the
// engine's warning, or {opened, entries, plan, headerBytes} (headerBytes: read ahead).
export async function openArchive(engine, file, source) {
  const opened = engine.open(file.name || 'archive.hv3', source, 8 << 20);
  if (opened.warning) return {opened};
  try {
    const entries = engine.entries(opened.id);
    const {headers, bytes} = await chunkHeaders(file, entries);
    source.headers = headers;
    return {opened, entries, plan: engine.plan(opened.id, {windowsRules: true}), headerBytes: bytes};
  } catch (error) {
    engine.close(opened.id, opened.path);  // the file could not be read: the caller reports it
    throw error;
  }
}

// Entries up to this size are read many at a time: one read of a stretch of the file serves all
// the entries inside it, where a stream per entry cost milliseconds each.
const kSmallEntry = 1 << 20;
const kStretch = 8 << 20;
const kGap = 64 << 10;  // bytes between entries read and dropped rather than read apart

// Each item's data, in the order given: {item, bytes} (a Uint8Array) for a small entry, {item,
// stream} (a ReadableStream) for a large one. The next stretch of small entries is read while
// the caller works on this one's.
async function* entryData(file, items) {
  const groups = [];  // [first, end) of items: one large entry, or small ones read as one stretch
  for (let i = 0; i < items.length;) {
    const first = items[i];
    let end = i + 1;
    if (first.length <= kSmallEntry) {
      let stretchEnd = first.offset + first.length;
      while (end < items.length) {
        const next = items[end];
        if (next.length > kSmallEntry || next.offset < stretchEnd || next.offset - stretchEnd > kGap ||
            next.offset + next.length - first.offset > kStretch) break;
        stretchEnd = next.offset + next.length;
        end++;
      }
    }
    groups.push([i, end]);
    i = end;
  }
  const readGroup = (g) => {
    const [i, end] = groups[g];
    const first = items[i];
    if (first.length > kSmallEntry) return null;
    const last = items[end - 1];
    return file.slice(first.offset, last.offset + last.length).arrayBuffer();
  };
  let ahead = groups.length > 0 ? readGroup(0) : null;
  for (let g = 0; g < groups.length; g++) {
    const [i, end] = groups[g];
    const first = items[i];
    const reading = ahead;
    ahead = g + 1 < groups.length ? readGroup(g + 1) : null;
    if (ahead) ahead.catch(() => {});  // taken in its turn
    if (!reading) {
      yield {item: first, stream: file.slice(first.offset, first.offset + first.length).stream()};
      continue;
    }
    const stretch = new Uint8Array(await reading);
    for (let k = i; k < end; k++) {
      const item = items[k];
      yield {item, bytes: stretch.subarray(item.offset - first.offset, item.offset - first.offset + item.length)};
    }
  }
}

// Counts what is done and tells `progress` ({entries, entriesTotal, bytes, bytesTotal}) after
// each entry and each MiB, though not more often than the page can show it.
function tally(items, progress) {
  const state = {entries: 0, entriesTotal: items.length, bytes: 0,
                 bytesTotal: items.reduce((sum, item) => sum + item.length, 0)};
  let shownAt = 0;
  let shownBytes = 0;
  const tell = (force) => {
    const now = Date.now();
    if (force || now - shownAt >= 100) {
      shownAt = now;
      shownBytes = state.bytes;
      progress({...state});
    }
  };
  return {
    bytes(n) { state.bytes += n; if (state.bytes - shownBytes >= (1 << 20)) tell(false); },
    entry() { state.entries++; tell(false); },
    end() { tell(true); },
  };
}

// The checksum rule, one archive's run: judge() after each entry moved whole, settle() at the
// end; each gives the mismatches now known ([{index, name, stored, problem}]).
function checker(engine, id, verify) {
  return {
    judge: (index, crc) => (verify ? engine.judgeChecksum(id, index, crc) : []),
    settle: () => (verify ? engine.settleChecksums(id) : []),
  };
}

async function summedStream(stream, counted) {
  let crc = 0;
  const reader = stream.getReader();
  for (;;) {
    const {done, value} = await reader.read();
    if (done) return crc;
    crc = crc32(crc, value);
    counted(value.length);
  }
}

// The CRC-32 of a Blob's bytes (a whole entry read for a download).
export function blobCrc(blob) {
  return summedStream(blob.stream(), () => {});
}

// Writes one entry's data into `writable` and returns its CRC-32: a small entry's bytes at once,
// a large one's as they stream in.
async function writeSummed(data, writable, counted) {
  if (data.bytes) {
    await writable.write(data.bytes);
    counted(data.bytes.length);
    await writable.close();
    return crc32(0, data.bytes);
  }
  let crc = 0;
  await data.stream.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      crc = crc32(crc, chunk);
      counted(chunk.length);
      controller.enqueue(chunk);
    },
  })).pipeTo(writable);
  return crc;
}

async function folderFor(root, parts, translate) {
  let folder = root;
  for (let i = 0; i < parts.length; i++) {
    try {
      folder = await folder.getDirectoryHandle(parts[i], {create: true});
    } catch (error) {
      if (error.name === 'TypeMismatchError') {
        return {problem: translate('a file stands where the folder {folder} must be')
          .replace('{folder}', parts.slice(0, i + 1).join('/'))};
      }
      return {problem: error.message};
    }
  }
  return {folder};
}

function problemOf(item, problem) {
  return {index: item.index, name: item.name, problem};
}

// Every entry to write, in table order, into the directory handle `root` (a folder the user
// chose, or one of the origin-private file system); `plan` is Engine.plan's. Each entry's bytes
// are summed as they are written and judged (`verify`): a mismatch is a problem, and the file is
// written all the same (its bytes are often mostly right). `cancelled()` is asked between
// entries. Returns {written, problems, mismatches, cancelled}.
export async function saveFolder(engine, id, file, plan, root, {progress = () => {}, cancelled = () => false,
                                                                verify = true} = {}) {
  const items = plan.entries.filter((item) => item.fate === 'write');
  const counter = tally(items, progress);
  const checks = checker(engine, id, verify);
  const problems = [];
  const mismatches = [];
  let written = 0;
  const translate = (text) => engine.translate(text);
  // Whole or absent, as the command line: an entry the archive does not hold whole is only
  // reported.
  const whole = [];
  for (const item of items) {
    if (item.code !== 0) problems.push(problemOf(item, item.problem));
    else whole.push(item);
  }
  let stopped = false;
  // Each file written costs the browser some milliseconds whatever its size (a writable opens
  // on a file of its own and is moved into place at close): small files are written several at
  // a time (64 at once saved no time over 16), up to a bound on the bytes they hold, and their
  // results taken in table order.
  const kFilesInFlight = 16;
  const kBytesInFlight = 16 << 20;
  let bytesInFlight = 0;
  const pending = [];
  const folders = new Map();  // a folder's path -> {folder} or {problem}, each looked up once
  const finish = async () => {
    const {item, writing, size} = pending.shift();
    bytesInFlight -= size;
    try {
      const crc = await writing;
      written++;
      mismatches.push(...checks.judge(item.index, crc));
    } catch (error) {
      problems.push(problemOf(item, error.message));
    }
    counter.entry();
  };
  for await (const data of entryData(file, whole)) {
    if (cancelled()) { stopped = true; break; }
    const {item} = data;
    const parts = item.path.split('/');
    const folderPath = parts.slice(0, -1).join('/');
    // A new folder, or a path written before (the later entry wins, as on the command line), waits
    // for the writes in flight: a file of the same name may be among them.
    if (!folders.has(folderPath) || pending.some((waiting) => waiting.item.path === item.path)) {
      while (pending.length > 0) await finish();
    }
    if (!folders.has(folderPath)) folders.set(folderPath, await folderFor(root, parts.slice(0, -1), translate));
    const place = folders.get(folderPath);
    if (place.problem) {
      problems.push(problemOf(item, place.problem));
      if (data.stream) await data.stream.cancel();
      counter.entry();
      continue;
    }
    const writing = place.folder.getFileHandle(parts[parts.length - 1], {create: true})
      .then((handle) => handle.createWritable())
      .then((writable) => writeSummed(data, writable, (n) => counter.bytes(n)));
    writing.catch(() => {});  // taken in finish()
    const size = data.bytes ? data.bytes.length : 0;
    pending.push({item, writing, size});
    bytesInFlight += size;
    // A large entry streams on its own: its bytes are not held while others wait.
    while (pending.length >= kFilesInFlight || bytesInFlight > kBytesInFlight ||
           (data.stream && pending.length > 0)) await finish();
  }
  while (pending.length > 0) await finish();
  if (!stopped) mismatches.push(...checks.settle());
  counter.end();
  return {written, problems: [...problems, ...mismatches], mismatches, cancelled: stopped};
}

// A stored ZIP of every entry to write (the last of those sharing a path), as a Blob made of
// small records and slices of the archive: its data stays in the user's file. Each entry is
// summed on the way and judged (`verify`): an entry whose data differs from its checksum keeps
// the checksum its archive stores, so that any ZIP tool sees the damage too. `times` maps an
// entry's index to its Date. Returns {blob, written, problems, mismatches, cancelled} (no blob
// when cancelled).
export async function makeZip(engine, id, file, plan, {times = () => null, progress = () => {},
                                                       cancelled = () => false, verify = true} = {}) {
  const items = plan.entries.filter((item) => item.fate === 'write' && !item.superseded);
  const counter = tally(items, progress);
  const checks = checker(engine, id, verify);
  const problems = [];
  const whole = [];
  for (const item of items) {
    if (item.code !== 0) problems.push(problemOf(item, item.problem));  // whole or absent, as in a folder
    else whole.push(item);
  }
  // Each entry goes into the ZIP as soon as it is summed (a small one's bytes copied while the
  // next stretch is read); one found damaged, then or at the end, gets its stored checksum back.
  const zip = new StoredZip();
  const placed = new Map();  // entry index -> its records in the ZIP
  const mismatches = [];
  for await (const data of entryData(file, whole)) {
    if (cancelled()) return {cancelled: true, written: 0, problems: [], mismatches: []};
    const {item} = data;
    const crc = data.bytes ? crc32(0, data.bytes) : await summedStream(data.stream, (n) => counter.bytes(n));
    if (data.bytes) counter.bytes(data.bytes.length);
    placed.set(item.index, zip.add(item.path, data.bytes || file.slice(item.offset, item.offset + item.length),
                                   crc, times(item.index)));
    mismatches.push(...checks.judge(item.index, crc));
    counter.entry();
  }
  mismatches.push(...checks.settle());
  for (const found of mismatches) zip.setCrc(placed.get(found.index), found.stored);
  counter.end();
  return {blob: zip.finish(), written: whole.length, problems: [...problems, ...mismatches], mismatches,
          cancelled: false};
}
