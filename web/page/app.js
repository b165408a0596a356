// The page: archives dropped or picked are opened by the worker (started from the inlined
// source, so the page works from file:// and from any static host); everything stays local.
(function () {
  'use strict';
  // The language the user chose (remembered across visits), else the browser's.
  const kLanguageKey = 'orvane-language';
  let chosen = null;
  try { chosen = localStorage.getItem(kLanguageKey); } catch (error) { /* storage off: the browser's language */ }
  const korean = chosen ? chosen === 'ko' : (navigator.language || '').toLowerCase().startsWith('ko');
  const words = korean ? {
    drop: 'HV3 파일을 여기에 끌어다 놓거나 고르세요. 파일은 이 컴퓨터를 떠나지 않습니다.',
    size: '크기', date: '날짜', name: '이름', filter: '이름으로 거르기', open: '열기', download: '내려받기',
    folder: '폴더로 모두 저장', zip: 'ZIP으로 내려받기', more: '개 더 있음: 걸러서 좁히세요',
    saved: '저장함', files: '개 파일', problems: '문제', failed: '실패', cancel: '그만두기', cancelled: '그만둠',
    entries: '항목', left: '남은 시간', damaged: '손상됨', otherProblems: '그 밖의 문제',
  } : {
    drop: 'Drop HV3 files here, or pick them. They never leave this computer.',
    size: 'size', date: 'date', name: 'name', filter: 'Filter by name', open: 'open', download: 'download',
    folder: 'Save all as a folder', zip: 'Download as ZIP', more: 'more: filter to narrow them down',
    saved: 'Saved', files: 'files', problems: 'Problems', failed: 'failed', cancel: 'Cancel', cancelled: 'Cancelled',
    entries: 'entries', left: 'left', damaged: 'damaged', otherProblems: 'other problems',
  };
  document.documentElement.lang = korean ? 'ko' : 'en';
  const language = document.getElementById('language');
  language.textContent = korean ? 'English' : '한국어';
  language.onclick = () => {
    try { localStorage.setItem(kLanguageKey, korean ? 'en' : 'ko'); } catch (error) { /* not remembered */ }
    location.reload();
  };

  // Sizes as people read them; the exact count of bytes on hover.
  function humanSize(bytes) {
    const units = ['B', 'KiB', 'MiB', 'GiB', 'TiB'];
    let value = bytes;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) { value /= 1024; unit++; }
    return unit === 0 ? `${bytes} B` : `${value.toFixed(1)} ${units[unit]}`;
  }
  document.getElementById('drop-text').textContent = words.drop;

  // "Save all as a folder" is offered where the page may write into a folder: the browser has
  // the picker and the page's origin has a file system (a page opened from file:// has none:
  // asking for its private file system throws SecurityError, and so would writing).
  const foldersUsable = (window.showDirectoryPicker && navigator.storage && navigator.storage.getDirectory
    ? navigator.storage.getDirectory().then(() => true, () => false) : Promise.resolve(false))
    .then((usable) => { document.body.dataset.folders = String(usable); return usable; });

  const source = document.getElementById('worker-source').textContent;
  const worker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
  const waiting = new Map();
  let nextJob = 1;
  const work = document.getElementById('work');
  const bar = document.getElementById('progress');
  const barText = document.getElementById('progress-text');
  const cancel = document.getElementById('cancel');
  cancel.textContent = words.cancel;
  let started = 0;
  const megabytes = (bytes) => (bytes / (1 << 20)).toFixed(1);
  // The bar follows the bytes, its label the entries and bytes done and the time left, as the
  // pace so far foretells it.
  function showProgress(counts) {
    bar.max = Math.max(1, counts.bytesTotal);
    bar.value = counts.bytes;
    const elapsed = (Date.now() - started) / 1000;
    const share = counts.bytesTotal > 0 ? counts.bytes / counts.bytesTotal
      : counts.entries / Math.max(1, counts.entriesTotal);
    const left = share > 0 && elapsed > 1 ? Math.round(elapsed * (1 - share) / share) : null;
    barText.textContent = `${counts.entries} / ${counts.entriesTotal} ${words.entries}, ` +
      `${megabytes(counts.bytes)} / ${megabytes(counts.bytesTotal)} MiB` + (left === null ? '' : `, ${words.left} ${left} s`);
  }
  // While the worker works, the controls that would give it more work are off.
  function busy(on) {
    work.hidden = !on;
    document.body.classList.toggle('busy', on);
    for (const control of document.querySelectorAll('#files, section.archive button')) control.disabled = on;
  }
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'progress') {
      showProgress(message);
      return;
    }
    const settle = waiting.get(message.job);
    waiting.delete(message.job);
    if (waiting.size === 0) busy(false);
    if (settle) message.type === 'failed' ? settle.reject(new Error(message.message)) : settle.resolve(message);
  };
  function ask(message, transfer) {
    const job = nextJob++;
    started = Date.now();
    busy(true);
    bar.removeAttribute('value');
    barText.textContent = '';
    cancel.onclick = () => worker.postMessage({type: 'cancel', target: job});
    return new Promise((resolve, reject) => {
      waiting.set(job, {resolve, reject});
      worker.postMessage({...message, job}, transfer || []);
    });
  }

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    Object.assign(made, attributes || {});
    for (const child of children) made.append(child);
    return made;
  }

  function offer(blob, name) {
    const link = element('a', {href: URL.createObjectURL(blob), download: name});
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // How "open" shows an entry: the browser's own viewer for pictures, PDF and text; anything that
  // could run script in the page's origin (HTML, SVG, XML) is shown as text.
  const kViewTypes = {
    txt: 'text/plain;charset=utf-8', md: 'text/plain;charset=utf-8', csv: 'text/plain;charset=utf-8',
    json: 'text/plain;charset=utf-8', log: 'text/plain;charset=utf-8', html: 'text/plain;charset=utf-8',
    htm: 'text/plain;charset=utf-8', svg: 'text/plain;charset=utf-8', xml: 'text/plain;charset=utf-8',
    png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
    pdf: 'application/pdf', mp3: 'audio/mpeg', mp4: 'video/mp4',
  };
  function viewType(name) {
    const dot = name.lastIndexOf('.');
    return kViewTypes[dot < 0 ? '' : name.slice(dot + 1).toLowerCase()] || 'text/plain;charset=utf-8';
  }

  // Rows are drawn a page at a time, the next when the end of the table comes into view: drawing
  // 2,000 rows at once took half a second, and tables run to 100,000 entries.
  const kRowsAtOnce = 200;

  function showArchive(result) {
    const section = element('section', {className: 'archive'}, element('h2', {textContent: result.name}));
    section.dataset.key = result.key || '';
    document.getElementById('archives').append(section);
    if (result.warning) {
      const reason = result.warning.reason ? ` (${result.warning.reason})` : '';
      section.append(element('p', {className: 'warning', textContent: `${result.warning.text}: ${result.name}${reason}`}));
      return;
    }
    section.dataset.memory = result.memory;  // the engine's WebAssembly memory, in bytes
    section.dataset.readAtOpen = result.readAtOpen;  // bytes of the file read to open it
    if (result.cut) {  // opened for what it holds, as the command line opens it
      section.append(element('p', {className: 'warning cut', textContent: `${result.name}: ${result.cut.reason}`}));
    }
    section.append(element('pre', {className: 'info', textContent: result.info}));
    const totalBytes = result.entries.reduce((sum, entry) => sum + entry.size, 0);
    section.append(element('p', {className: 'totals', title: `${totalBytes}`,
                                 textContent: `${result.entries.length} ${words.entries}, ${humanSize(totalBytes)}`}));
    const problems = result.plan.entries.filter((item) => item.problem);
    const problemList = element('ul', {className: 'problems'});
    for (const item of problems) problemList.append(element('li', {textContent: `${item.name}: ${item.problem}`}));
    const problemsHeading = element('h3', {textContent: words.problems, hidden: problems.length === 0});
    section.append(problemsHeading, problemList);

    const status = element('p', {className: 'status'});
    const folderButton = element('button', {textContent: words.folder, className: 'save-folder'});
    const zipButton = element('button', {textContent: words.zip, className: 'save-zip'});
    section.append(element('p', {className: 'actions'}, folderButton, zipButton), status);
    const damaged = new Map();  // entry index -> why its data is not what the archive says
    const shownProblems = new Set(problems.map((item) => `${item.name}: ${item.problem}`));
    const addProblem = (name, problem) => {
      const line = `${name}: ${problem}`;
      if (shownProblems.has(line)) return;
      shownProblems.add(line);
      problemList.append(element('li', {textContent: line}));
      problemsHeading.hidden = false;
    };
    const report = (answer) => {
      if (answer.cancelled) {
        status.textContent = words.cancelled;
      } else {
        const bad = answer.mismatches.length;
        const others = answer.problems.length - bad;
        status.textContent = `${words.saved}: ${answer.written} ${words.files}` + (bad ? `, ${words.damaged}: ${bad}` : '') +
          (others ? `, ${words.otherProblems}: ${others}` : '');
      }
      for (const found of answer.mismatches) damaged.set(found.index, found.problem);
      for (const problem of answer.problems) addProblem(problem.name, problem.problem);
      section.dataset.damaged = String(damaged.size);
      section.dataset.done = String(Number(section.dataset.done || 0) + 1);
      if (answer.memory) section.dataset.memory = answer.memory;
      draw({keep: true});
    };
    // Into a folder named after the archive, made inside the folder chosen.
    const saveInto = (parent) => parent.getDirectoryHandle(result.name.replace(/\.hv3$/i, '') || result.name, {create: true})
      .then((root) => ask({type: 'folder', key: result.key, root})).then(report, (error) => {
      status.textContent = `${words.failed}: ${error.message}`;
    });
    section.saveInto = saveInto;
    folderButton.hidden = true;  // until the page knows it can write there; else the ZIP is the way
    foldersUsable.then((usable) => { folderButton.hidden = !usable; });
    folderButton.onclick = async () => {
      try {
        saveInto(await window.showDirectoryPicker({mode: 'readwrite'}));
      } catch (error) {
        if (error.name !== 'AbortError') status.textContent = `${words.failed}: ${error.message}`;
      }
    };
    zipButton.onclick = () => ask({type: 'zip', key: result.key}).then((answer) => {
      if (answer.blob) offer(answer.blob, result.name.replace(/\.hv3$/i, '') + '.zip');
      report(answer);
    }, (error) => { status.textContent = `${words.failed}: ${error.message}`; });

    const plan = new Map(result.plan.entries.map((item) => [item.index, item]));
    const rows = result.entries.map((entry) => ({entry, item: plan.get(entry.index)}));
    let sortKey = 'index';
    let ascending = true;
    const filter = element('input', {type: 'search', placeholder: words.filter, className: 'filter'});
    const body = element('tbody');
    const more = element('p', {className: 'more'});
    const headings = [['size', words.size], ['date', words.date], ['name', words.name]];
    const head = element('tr', {}, ...headings.map(([key, label]) => {
      const cell = element('th', {textContent: label});
      cell.dataset.key = key;
      cell.onclick = () => { ascending = sortKey === key ? !ascending : true; sortKey = key; draw(); };
      return cell;
    }), element('th', {textContent: ''}));
    const value = (row) => sortKey === 'size' ? row.entry.size
      : sortKey === 'date' ? (row.entry.mtime_utc || row.entry.mtime)
      : sortKey === 'name' ? row.entry.name : row.entry.index;
    let chosen = [];  // the rows the filter and the order give
    let drawn = 0;  // how many of them are in the table
    // keep: as many rows as were drawn stay drawn (a save marking rows), else the first page.
    function draw({keep = false} = {}) {
      const wanted = filter.value.toLowerCase();
      chosen = rows.filter((row) => !wanted || row.entry.name.toLowerCase().includes(wanted));
      chosen.sort((a, b) => {
        const x = value(a);
        const y = value(b);
        return (x < y ? -1 : x > y ? 1 : a.entry.index - b.entry.index) * (ascending ? 1 : -1);
      });
      const wantedRows = keep ? Math.max(drawn, kRowsAtOnce) : kRowsAtOnce;
      drawn = 0;
      body.replaceChildren();
      drawMore(wantedRows);
    }
    function drawMore(count = kRowsAtOnce) {
      const next = chosen.slice(drawn, drawn + count);
      drawn += next.length;
      body.append(...next.map(({entry, item}) => {
        const actions = element('td');
        if (item && item.fate === 'write') {
          // An entry not held whole is not handed on (an empty or partial file would pass for
          // it); one whose data differs from its checksum is, with the reason shown.
          const get = (open) => ask({type: 'entry', key: result.key, index: entry.index}).then((answer) => {
            if (answer.problem) {
              status.textContent = `${entry.name}: ${answer.problem}`;
              if (answer.blob) damaged.set(entry.index, answer.problem);
              addProblem(entry.name, answer.problem);
              section.dataset.damaged = String(damaged.size);
              draw({keep: true});
            }
            if (!answer.blob) return;
            if (open) window.open(URL.createObjectURL(new Blob([answer.blob], {type: viewType(item.path)})), '_blank');
            else offer(answer.blob, item.path.split('/').pop());
          }, (error) => { status.textContent = `${words.failed}: ${error.message}`; });
          actions.append(element('button', {textContent: words.open, onclick: () => get(true)}),
                         element('button', {textContent: words.download, className: 'download', onclick: () => get(false)}));
        }
        const trouble = (item && item.problem) || damaged.get(entry.index) || '';
        const row = element('tr', {className: trouble ? 'bad' : ''},
          element('td', {className: 'size', textContent: humanSize(entry.size), title: `${entry.size}`}),
          element('td', {className: 'date', textContent: entry.mtime_utc || entry.mtime}),
          element('td', {className: 'name', textContent: entry.name, title: trouble}),
          actions);
        row.dataset.index = entry.index;
        return row;
      }));
      more.textContent = chosen.length > drawn ? `${chosen.length - drawn} ${words.more}` : '';
    }
    // The line under the table coming into view draws the next rows.
    new IntersectionObserver((seen) => {
      if (seen.some((one) => one.isIntersecting) && drawn < chosen.length) drawMore();
    }, {rootMargin: '400px'}).observe(more);
    filter.oninput = draw;
    section.append(filter, element('table', {className: 'entries'}, element('thead', {}, head), body), more);
    draw();
  }

  async function openFiles(files) {
    if (!files.length) return;
    const answer = await ask({type: 'open', files: Array.from(files), korean});
    for (const result of answer.results) showArchive(result);
    document.body.dataset.opened = String(Number(document.body.dataset.opened || 0) + answer.results.length);
  }

  const input = document.getElementById('files');
  input.onchange = () => { openFiles(input.files); input.value = ''; };
  const drop = document.getElementById('drop');
  drop.ondragover = (event) => { event.preventDefault(); drop.classList.add('over'); };
  drop.ondragleave = () => drop.classList.remove('over');
  drop.ondrop = (event) => { event.preventDefault(); drop.classList.remove('over'); openFiles(event.dataTransfer.files); };
})();
