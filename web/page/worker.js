// The page's worker: opens the dropped archives with the engine and moves their data with
// browser_io.mjs (inlined before this file, as the engine is).
let engine = null;
const ready = createOrvaneCore().then((module) => { engine = new Engine(module); });
const archives = new Map();  // key -> {file, id, path, plan, entries}
const cancelled = new Set();  // jobs asked to stop
let nextKey = 1;

// The engine's view of `file`, counting what it reads (the page shows it, with the chunk headers
// read ahead, for its tests).
function countedSource(file) {
  const source = fileSource(file);
  const counted = {size: source.size, bytes: 0, read(position, length) {
    const got = source.read(position, length);
    counted.bytes += got.length;
    return got;
  }};
  return counted;
}

async function describe(key, file) {
  const source = countedSource(file);
  const {opened, entries, plan, headerBytes} = await openArchive(engine, file, source);
  if (opened.warning) return {key, name: file.name, warning: opened.warning};
  archives.set(key, {file, id: opened.id, path: opened.path, plan, entries});
  return {key, name: file.name, header: engine.header(opened.id), info: engine.infoText(opened.id, false),
          entries, plan, cut: engine.cut(opened.id), memory: engine.memoryBytes(), readAtOpen: source.bytes + headerBytes};
}

function jobOptions(message, archive) {
  return {
    progress: (counts) => postMessage({type: 'progress', job: message.job, ...counts}),
    cancelled: () => cancelled.has(message.job),
    times: (index) => {
      const utc = archive.entries[index].mtime_utc;
      return utc ? new Date(utc) : null;
    },
  };
}

// One entry's bytes for a download or a tab: none when the archive does not hold it whole; else
// a slice of the file, summed and judged first so that the page can say when it is damaged.
async function entryAnswer(archive, index) {
  const span = engine.span(archive.id, index);
  if (span.code !== 0) return {problem: span.problem};
  const blob = archive.file.slice(span.offset, span.offset + span.length, 'application/octet-stream');
  const crc = await blobCrc(blob);
  const mismatch = [...engine.judgeChecksum(archive.id, index, crc), ...engine.settleChecksums(archive.id)]
    .find((found) => found.index === index);
  return {blob, problem: mismatch ? mismatch.problem : ''};
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'cancel') {
    cancelled.add(message.target);
    return;
  }
  await ready;
  try {
    if (message.type === 'open') {
      engine.useKorean(message.korean);
      const results = [];
      for (const file of message.files) {
        results.push(await describe(nextKey++, file));
      }
      postMessage({type: 'opened', job: message.job, results});
    } else if (message.type === 'language') {
      engine.useKorean(message.korean);
      postMessage({type: 'language', job: message.job});
    } else if (message.type === 'entry') {
      const answer = await entryAnswer(archives.get(message.key), message.index);
      postMessage({type: 'entry', job: message.job, ...answer});
    } else if (message.type === 'folder') {
      const archive = archives.get(message.key);
      const result = await saveFolder(engine, archive.id, archive.file, archive.plan, message.root,
                                      jobOptions(message, archive));
      postMessage({type: 'folder', job: message.job, ...result, memory: engine.memoryBytes()});
    } else if (message.type === 'zip') {
      const archive = archives.get(message.key);
      const result = await makeZip(engine, archive.id, archive.file, archive.plan, jobOptions(message, archive));
      postMessage({type: 'zip', job: message.job, ...result, memory: engine.memoryBytes()});
    }
  } catch (error) {
    postMessage({type: 'failed', job: message.job, message: String(error && error.message || error)});
  } finally {
    cancelled.delete(message.job);
  }
};
