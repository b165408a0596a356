// Orvane in the browser, for bundlers: the page's own engine and data path, in a Web Worker (the
// archive is read in place with FileReaderSync, which only workers have).
import createOrvaneCore from './orvane-core.mjs';
import { OrvaneError, engineStarter } from './engine.mjs';
import { fileSource, makeZip, saveFolder } from './browser_io.mjs';

export { OrvaneError };

const startEngine = engineStarter(createOrvaneCore,
  () => String(self.navigator && self.navigator.language || '').toLowerCase().startsWith('ko'));
function engine() {
  if (typeof FileReaderSync === 'undefined') {
    throw new Error('orvane: open() runs in a Web Worker (it reads the archive with FileReaderSync)');
  }
  return startEngine();
}

// Opens `file` (a File): its header record and file table are read at once.
export async function open(file) {
  const made = await engine();
  const opened = made.open(file.name || 'archive.hv3', fileSource(file), 8 << 20);
  if (opened.warning) {
    const {text, reason, kind} = opened.warning;
    throw new OrvaneError(reason ? `${text}: ${file.name} (${reason})` : `${text}: ${file.name}`, kind);
  }
  const plan = made.plan(opened.id, {windowsRules: true});
  return {
    file,
    header: made.header(opened.id),
    // What a cut cost, in the command line's words, or null for a whole archive.
    cut: made.cut(opened.id),
    entries: made.entries(opened.id),
    // Each entry's path and fate as unpack judges it (names by Windows rules).
    plan,
    infoText: ({all = false} = {}) => made.infoText(opened.id, all),
    listText: ({long = false} = {}) => made.listText(opened.id, long),
    // The entry's bytes as a stream; one the archive does not hold whole delivers what is there,
    // then fails with the reason `orvane cat` gives.
    read(entry) {
      const span = made.span(opened.id, typeof entry === 'number' ? entry : entry.index);
      const data = file.slice(span.offset, span.offset + span.length).stream();
      if (span.code === 0) return data;
      const problem = new OrvaneError(span.problem, 'entry', span.code);
      return data.pipeThrough(new TransformStream({flush(controller) { controller.error(problem); }}));
    },
    // Every entry into a directory handle (showDirectoryPicker, or the origin-private file system).
    unpack: (into, {onProgress} = {}) => saveFolder(made, file, plan, into, onProgress || (() => {})),
    // A stored ZIP of every entry, as a Blob made of slices of the archive.
    zip: ({onProgress} = {}) => makeZip(file, plan, onProgress || (() => {})),
    close: () => made.close(opened.id, opened.path),
  };
}
