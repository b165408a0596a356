// The browser's side of moving an archive's data, shared by the page's worker and the package's
// browser entry: the archive read in place through FileReaderSync (so: in a Web Worker), an
// entry's bytes a slice of the user's File, written into a folder or placed in a stored ZIP.
// None of it holds an entry in memory whole.
import { crc32 } from './engine.mjs';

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


// The browser copies a Blob into the file itself; pieces of 64 MiB let the progress bar move
// within a large entry.
async function copyInto(blob, writable, counted) {
  const kPiece = 64 << 20;
  for (let at = 0; at < blob.size; at += kPiece) {
    const piece = blob.slice(at, Math.min(blob.size, at + kPiece));
    await writable.write(piece);
    counted(piece.size);
  }
  await writable.close();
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

// Every entry to write, in table order, into the directory handle `root` (a folder the user
// chose, or one of the origin-private file system); `plan` is Engine.plan's. Calls
// progress(bytesDone, bytesTotal) now and then.
export async function saveFolder(engine, file, plan, root, progress) {
  const items = plan.entries.filter((item) => item.fate === 'write');
  const total = items.reduce((sum, item) => sum + item.length, 0);
  let done = 0;
  let shown = 0;
  const problems = [];
  const translate = (text) => engine.translate(text);
  for (const item of items) {
    // Whole or absent, as the command line: an entry the archive does not hold whole is only
    // reported.
    if (item.code !== 0) {
      problems.push({name: item.name, problem: item.problem});
      done += item.length;
      continue;
    }
    const parts = item.path.split('/');
    const place = await folderFor(root, parts.slice(0, -1), translate);
    if (place.problem) {
      problems.push({name: item.name, problem: place.problem});
      done += item.length;
      continue;
    }
    try {
      const handle = await place.folder.getFileHandle(parts[parts.length - 1], {create: true});
      const writable = await handle.createWritable();
      await copyInto(file.slice(item.offset, item.offset + item.length), writable, (n) => {
        done += n;
        if (done - shown >= (8 << 20)) { shown = done; progress(done, total); }
      });
    } catch (error) {
      problems.push({name: item.name, problem: error.message});
      continue;
    }
  }
  progress(total, total);
  return {problems, written: items.length - problems.length};
}

// A stored ZIP of every entry to write (the last of those sharing a path), as a Blob made of
// small headers and slices of the archive: its data stays in the user's file.
export async function makeZip(file, plan, progress) {
  const items = plan.entries.filter((item) => item.fate === 'write' && !item.superseded);
  const total = items.reduce((sum, item) => sum + item.length, 0);
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  let done = 0;
  let shown = 0;
  const problems = [];
  for (const item of items) {
    if (item.code !== 0) {  // whole or absent, as in a folder
      problems.push({name: item.name, problem: item.problem});
      done += item.length;
      continue;
    }
    const data = file.slice(item.offset, item.offset + item.length);
    let crc = 0;
    const reader = data.stream().getReader();
    for (;;) {
      const {done: end, value} = await reader.read();
      if (end) break;
      crc = crc32(crc, value);
      done += value.length;
      if (done - shown >= (8 << 20)) { shown = done; progress(done, total); }
    }
    const name = encoder.encode(item.path);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 10, true);
    local.setUint16(6, 0x0800, true);  // names in UTF-8
    local.setUint32(14, crc, true);
    local.setUint32(18, item.length, true);
    local.setUint32(22, item.length, true);
    local.setUint16(26, name.length, true);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 10, true);
    entry.setUint16(6, 10, true);
    entry.setUint16(8, 0x0800, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, item.length, true);
    entry.setUint32(24, item.length, true);
    entry.setUint16(28, name.length, true);
    entry.setUint32(42, offset, true);
    parts.push(local.buffer, name, data);
    central.push(entry.buffer, name);
    offset += 30 + name.length + item.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  const members = central.length / 2;  // a record and a name each
  end.setUint16(8, members, true);
  end.setUint16(10, members, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  progress(total, total);
  return {blob: new Blob([...parts, ...central, end.buffer], {type: 'application/zip'}), problems};
}
