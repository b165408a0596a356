// The page's worker: opens the dropped archives with the engine and moves their data with
// browser_io.mjs (inlined before this file, as the engine is).
let engine = null;
const ready = createOrvaneCore().then((module) => { engine = new Engine(module); });
const archives = new Map();  // key -> {file, id, path, plan}
let nextKey = 1;

function describe(key, file, opened) {
  if (opened.warning) return {key, name: file.name, warning: opened.warning};
  const plan = engine.plan(opened.id, {windowsRules: true});
  archives.set(key, {file, id: opened.id, path: opened.path, plan});
  return {key, name: file.name, cut: engine.cut(opened.id), header: engine.header(opened.id),
          info: engine.infoText(opened.id, false),
          entries: engine.entries(opened.id), plan, memory: engine.memoryBytes()};
}

function progress(job, done, total) {
  postMessage({type: 'progress', job, done, total});
}

onmessage = async (event) => {
  const message = event.data;
  await ready;
  try {
    if (message.type === 'open') {
      engine.useKorean(message.korean);
      const results = [];
      for (const file of message.files) {
        const key = nextKey++;
        results.push(describe(key, file, engine.open(file.name, fileSource(file), 8 << 20)));
      }
      postMessage({type: 'opened', job: message.job, results});
    } else if (message.type === 'entry') {
      const archive = archives.get(message.key);
      const span = engine.span(archive.id, message.index);
      const blob = archive.file.slice(span.offset, span.offset + span.length, 'application/octet-stream');
      postMessage({type: 'entry', job: message.job, blob, problem: span.code !== 0 ? span.problem : ''});
    } else if (message.type === 'folder') {
      const archive = archives.get(message.key);
      const result = await saveFolder(engine, archive.file, archive.plan, message.root,
                                      (done, total) => progress(message.job, done, total));
      postMessage({type: 'folder', job: message.job, ...result, memory: engine.memoryBytes()});
    } else if (message.type === 'zip') {
      const archive = archives.get(message.key);
      const result = await makeZip(archive.file, archive.plan, (done, total) => progress(message.job, done, total));
      postMessage({type: 'zip', job: message.job, ...result, memory: engine.memoryBytes()});
    }
  } catch (error) {
    postMessage({type: 'failed', job: message.job, message: String(error && error.message || error)});
  }
};
