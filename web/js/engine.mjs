// The engine's calls (web/src/core_binding.cpp), the same in the browser's worker and in Node.

// An archive that cannot be opened: `kind` is "not-an-archive" or "damaged".
export class OrvaneError extends Error {
  constructor(message, kind, code) {
    super(message);
    this.name = 'OrvaneError';
    this.kind = kind;
    if (code !== undefined) this.code = code;
  }
}

// A function that starts the engine from `createCore` once and gives it ever after; `korean()`
// tells, at that start, whether its texts are Korean.
export function engineStarter(createCore, korean) {
  let started = null;
  return () => {
    if (!started) {
      started = createCore().then((module) => {
        const made = new Engine(module);
        made.useKorean(korean());
        return made;
      });
    }
    return started;
  };
}
export class Engine {
  constructor(module) {
    this.m = module;
  }

  useKorean(korean) {
    this.m._orv_use_korean(korean ? 1 : 0);
  }

  text(pointer) {
    return pointer ? this.m.UTF8ToString(pointer) : null;
  }

  withString(text, use) {
    const size = this.m.lengthBytesUTF8(text) + 1;
    const pointer = this.m._malloc(size);
    try {
      this.m.stringToUTF8(text, pointer, size);
      return use(pointer);
    } finally {
      this.m._free(pointer);
    }
  }

  // source: {size, read(position, length) -> Uint8Array}. {id, path} or {warning: {kind, text, reason}}.
  open(name, source, blockSize) {
    const path = this.m.addArchive(name, source, blockSize);
    const out = this.m._malloc(4);
    try {
      const id = this.withString(path, (p) => this.m._orv_open(p, out));
      if (id === 0) {
        const warning = JSON.parse(this.text(this.m.HEAPU32[out >> 2]));
        this.m.removeArchive(path);
        return {warning};
      }
      return {id, path};
    } finally {
      this.m._free(out);
    }
  }

  // The refusal of a file that cannot be opened at all: {kind, text, reason}, `code` the
  // system's name for why ("ENOENT", ...).
  unopenable(code) { return this.withString(code || '', (p) => JSON.parse(this.text(this.m._orv_unopenable_json(p)))); }

  close(id, path) {
    this.m._orv_close(id);
    this.m.removeArchive(path);
  }

  // What a cut archive lost ({text, reason, entries: [index]}), or null when it is whole.
  cut(id) { return JSON.parse(this.text(this.m._orv_cut_json(id))); }
  header(id) { return JSON.parse(this.text(this.m._orv_header_json(id))); }
  entries(id) { return JSON.parse(this.text(this.m._orv_entries_json(id))).entries; }
  infoText(id, all) { return this.text(this.m._orv_info_text(id, all ? 1 : 0)); }
  listText(id, long) { return this.text(this.m._orv_list_text(id, long ? 1 : 0)); }
  // Take the stored checksums as CRC-32 whatever the archive says (the command line's --crc32).
  assumeCrc32(id) { this.m._orv_assume_crc32(id); }
  span(id, index) { return JSON.parse(this.text(this.m._orv_entry_span(id, index))); }
  translate(english) { return this.withString(english, (p) => this.text(this.m._orv_translate(p))); }
  // The checksum rule of `orvane unpack`: entry `index` moved whole and summed to `crc`, the
  // mismatches now known [{index, name, problem}]; settle() reads a few small entries for the proof
  // that the archive stores CRC-32 when mismatches wait for it.
  judgeChecksum(id, index, crc) { return JSON.parse(this.text(this.m._orv_judge_checksum(id, index, crc >>> 0))).mismatches; }
  settleChecksums(id) { return JSON.parse(this.text(this.m._orv_settle_checksums(id))).mismatches; }

  // The unpack as the driver makes it: {entries: [{index, name, fate, path, code, offset, length,
  // problem, superseded}], unmatched: [pattern]}.
  plan(id, {include = [], exclude = [], windowsRules = false} = {}) {
    return this.withString(include.join('\n'), (i) => this.withString(exclude.join('\n'), (x) =>
      JSON.parse(this.text(this.m._orv_unpack_plan(id, i, x, windowsRules ? 1 : 0)))));
  }

  // The WebAssembly memory's size in bytes.
  memoryBytes() { return this.m.HEAPU8.length; }
}

// CRC-32 (the zlib polynomial), for the ZIP the page writes and where Node has no zlib.crc32:
// eight bytes a step through eight tables (table k: a byte followed by k zero bytes), some four
// times the pace of a byte a step.
const crcTables = (() => {
  const tables = new Uint32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) {
      const previous = tables[(k - 1) * 256 + n];
      tables[k * 256 + n] = (previous >>> 8) ^ tables[previous & 0xff];
    }
  }
  return Array.from({length: 8}, (_, k) => tables.subarray(k * 256, (k + 1) * 256));
})();

export function crc32(crc, bytes) {
  const [t0, t1, t2, t3, t4, t5, t6, t7] = crcTables;
  let c = ~crc >>> 0;
  let i = 0;
  for (const end = bytes.length - 8; i <= end; i += 8) {
    const low = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t7[low & 0xff] ^ t6[(low >>> 8) & 0xff] ^ t5[(low >>> 16) & 0xff] ^ t4[low >>> 24] ^
        t3[bytes[i + 4]] ^ t2[bytes[i + 5]] ^ t1[bytes[i + 6]] ^ t0[bytes[i + 7]];
  }
  for (; i < bytes.length; i++) c = t0[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}
