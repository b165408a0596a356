// Orvane in the browser, for bundlers: the page's own engine and data path, in a Web Worker (the
// archive is read in place with FileReaderSync, which only workers have).
import createOrvaneCore from './orvane-core.mjs';
import { OrvaneError, crc32, engineStarter } from './engine.mjs';
import { fileSource, makeZip, openArchive, saveFolder } from './browser_io.mjs';

export { OrvaneError };

const startEngine = engineStarter(createOrvaneCore,
  () => String(self.navigator && self.navigator.language || '').toLowerCase().startsWith('ko'));
function engine() {
  if (typeof FileReaderSync === 'undefined') {
    throw new Error('orvane: open() runs in a Web Worker (it reads the archive with FileReaderSync)');
  }
  return startEngine();
}

// The options of unpack() and zip() in the form browser_io.mjs takes them.
function jobOptions(entries, {onProgress, verify = true, signal} = {}) {
  return {
    verify,
    progress: (counts) => { if (onProgress) onProgress(counts.bytes, counts.bytesTotal, counts); },
    cancelled: () => Boolean(signal && signal.aborted),
    times: (index) => (entries[index].mtime_utc ? new Date(entries[index].mtime_utc) : null),
  };
}

// Opens `file` (a File): its header record and file table are read at once. An archive cut
// short is opened for what it holds: `cut` then tells what was lost.
export async function open(file) {
  const made = await engine();
  const {opened, entries, plan} = await openArchive(made, file, fileSource(file));
  if (opened.warning) {
    const {text, reason, kind} = opened.warning;
    throw new OrvaneError(reason ? `${text}: ${file.name} (${reason})` : `${text}: ${file.name}`, kind);
  }
  return {
    file,
    header: made.header(opened.id),
    entries,
    cut: made.cut(opened.id),
    // Each entry's path and fate as unpack judges it (names by Windows rules).
    plan,
    infoText: ({all = false} = {}) => made.infoText(opened.id, all),
    listText: ({long = false} = {}) => made.listText(opened.id, long),
    // The entry's bytes as a stream; one the archive does not hold whole delivers what is there,
    // then fails with the reason `orvane cat` gives. With `verify` (the default) a mismatch with
    // the stored checksum fails the stream after its last byte, as in Node.
    read(entry, {verify = true} = {}) {
      const index = typeof entry === 'number' ? entry : entry.index;
      const span = made.span(opened.id, index);
      if (!span) throw new RangeError(`no entry ${index}`);
      const data = file.slice(span.offset, span.offset + span.length).stream();
      let crc = 0;
      return data.pipeThrough(new TransformStream({
        transform(chunk, controller) {
          if (verify) crc = crc32(crc, chunk);
          controller.enqueue(chunk);
        },
        flush(controller) {
          if (span.code !== 0) {
            controller.error(new OrvaneError(span.problem, 'entry', span.code));
            return;
          }
          if (!verify) return;
          const mismatch = [...made.judgeChecksum(opened.id, index, crc), ...made.settleChecksums(opened.id)]
            .find((found) => found.index === index);
          if (mismatch) controller.error(new OrvaneError(mismatch.problem, 'checksum'));
        },
      }));
    },
    // Every entry into a directory handle (showDirectoryPicker, or the origin-private file system).
    unpack: (into, options) => saveFolder(made, opened.id, file, plan, into, jobOptions(entries, options)),
    // A stored ZIP of every entry, as a Blob made of slices of the archive.
    zip: (options) => makeZip(made, opened.id, file, plan, jobOptions(entries, options)),
    close: () => made.close(opened.id, opened.path),
  };
}
