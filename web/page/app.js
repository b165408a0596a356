// The page: archives dropped or picked are opened by the worker (started from the inlined
// source, so the page works from file:// and from any static host); everything stays local.
(function () {
  'use strict';
  const korean = (navigator.language || '').toLowerCase().startsWith('ko');
  const words = korean ? {
    drop: 'HV3 파일을 여기에 끌어다 놓거나 고르세요. 파일은 이 컴퓨터를 떠나지 않습니다.',
    size: '크기', date: '날짜', name: '이름', filter: '이름으로 거르기', open: '열기', download: '내려받기',
    folder: '폴더로 모두 저장', zip: 'ZIP으로 내려받기', more: '개 더 있음: 걸러서 좁히세요',
    saved: '저장함', files: '개 파일', problems: '문제', failed: '실패',
  } : {
    drop: 'Drop HV3 files here, or pick them. They never leave this computer.',
    size: 'size', date: 'date', name: 'name', filter: 'Filter by name', open: 'open', download: 'download',
    folder: 'Save all as a folder', zip: 'Download as ZIP', more: 'more: filter to narrow them down',
    saved: 'Saved', files: 'files', problems: 'Problems', failed: 'failed',
  };
  document.documentElement.lang = korean ? 'ko' : 'en';
  document.getElementById('drop-text').textContent = words.drop;

  const source = document.getElementById('worker-source').textContent;
  const worker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
  const waiting = new Map();
  let nextJob = 1;
  const bar = document.getElementById('progress');
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'progress') {
      bar.hidden = false;
      bar.max = Math.max(1, message.total);
      bar.value = message.done;
      return;
    }
    const settle = waiting.get(message.job);
    waiting.delete(message.job);
    if (waiting.size === 0) bar.hidden = true;
    if (settle) message.type === 'failed' ? settle.reject(new Error(message.message)) : settle.resolve(message);
  };
  function ask(message, transfer) {
    const job = nextJob++;
    bar.hidden = false;
    bar.removeAttribute('value');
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

  const kLimit = 2000;  // rows drawn at once; the filter narrows the rest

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
    // One line for the cut, as the command line gives; the entries it took are counted there.
    if (result.cut) section.append(element('p', {className: 'warning cut', textContent: `${result.name}: ${result.cut}`}));
    section.append(element('pre', {className: 'info', textContent: result.info}));
    const problems = result.plan.entries.filter((item) => item.problem && !item.lost);
    const problemList = element('ul', {className: 'problems'});
    for (const item of problems) problemList.append(element('li', {textContent: `${item.name}: ${item.problem}`}));
    if (problems.length) section.append(element('h3', {textContent: words.problems}), problemList);

    const status = element('p', {className: 'status'});
    const folderButton = element('button', {textContent: words.folder, className: 'save-folder'});
    const zipButton = element('button', {textContent: words.zip, className: 'save-zip'});
    section.append(element('p', {className: 'actions'}, folderButton, zipButton), status);
    const report = (answer) => {
      status.textContent = `${words.saved}: ${answer.written !== undefined ? answer.written + ' ' + words.files : ''}`;
      for (const problem of answer.problems) problemList.append(element('li', {textContent: `${problem.name}: ${problem.problem}`}));
      section.dataset.done = String(Number(section.dataset.done || 0) + 1);
      if (answer.memory) section.dataset.memory = answer.memory;
    };
    const saveInto = (root) => ask({type: 'folder', key: result.key, root}).then(report, (error) => {
      status.textContent = `${words.failed}: ${error.message}`;
    });
    section.saveInto = saveInto;
    folderButton.hidden = !window.showDirectoryPicker;  // elsewhere the ZIP is the way
    folderButton.onclick = async () => {
      try {
        saveInto(await window.showDirectoryPicker({mode: 'readwrite'}));
      } catch (error) {
        if (error.name !== 'AbortError') status.textContent = `${words.failed}: ${error.message}`;
      }
    };
    zipButton.onclick = () => ask({type: 'zip', key: result.key}).then((answer) => {
      offer(answer.blob, result.name.replace(/\.hv3$/i, '') + '.zip');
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
    function draw() {
      const wanted = filter.value.toLowerCase();
      const chosen = rows.filter((row) => !wanted || row.entry.name.toLowerCase().includes(wanted));
      chosen.sort((a, b) => {
        const x = value(a);
        const y = value(b);
        return (x < y ? -1 : x > y ? 1 : a.entry.index - b.entry.index) * (ascending ? 1 : -1);
      });
      body.replaceChildren(...chosen.slice(0, kLimit).map(({entry, item}) => {
        const actions = element('td');
        if (item && item.fate === 'write') {
          const get = (open) => ask({type: 'entry', key: result.key, index: entry.index}).then((answer) => {
            if (open) window.open(URL.createObjectURL(new Blob([answer.blob], {type: viewType(item.path)})), '_blank');
            else offer(answer.blob, item.path.split('/').pop());
          });
          actions.append(element('button', {textContent: words.open, onclick: () => get(true)}),
                         element('button', {textContent: words.download, className: 'download', onclick: () => get(false)}));
        }
        const row = element('tr', {className: item && item.problem ? 'bad' : ''},
          element('td', {className: 'size', textContent: String(entry.size)}),
          element('td', {className: 'date', textContent: entry.mtime_utc || entry.mtime}),
          element('td', {className: 'name', textContent: entry.name, title: item && item.problem || ''}),
          actions);
        row.dataset.index = entry.index;
        return row;
      }));
      more.textContent = chosen.length > kLimit ? `${chosen.length - kLimit} ${words.more}` : '';
    }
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
