// A stored (uncompressed) ZIP as a Blob made of small records and the caller's data, which stays
// where it is (slices of the user's file) when it is large. Every part of a Blob costs the
// browser dearly (70,000 slices of a File took a minute to make and another to join), so records
// and small entries' bytes are packed into parts of some MiB. UTF-8 names marked as such and "made by" Unix, so
// that Info-ZIP's unzip and Windows Explorer both take the names as UTF-8; each entry's time, as
// MS-DOS fields (local time) and as a Unix time; ZIP64 records where a size, an offset or the
// number of entries does not fit the classic fields.
const kMadeByUnix = (3 << 8) | 45;
const kNeeded = 20;
const kNeededZip64 = 45;
const kUtf8Names = 0x0800;
const kMax32 = 0xffffffff;
const kMax16 = 0xffff;
const kFileMode = 0o100644;

// MS-DOS date and time fields of `time` (a Date) in local time, as ZIP tools read them; the
// format begins in 1980 and ends in 2107.
function dosTime(time) {
  if (!time || Number.isNaN(time.getTime()) || time.getFullYear() < 1980) return {date: (1 << 5) | 1, time: 0};
  if (time.getFullYear() > 2107) return {date: (127 << 9) | (12 << 5) | 31, time: (23 << 11) | (59 << 5) | 29};
  return {
    date: ((time.getFullYear() - 1980) << 9) | ((time.getMonth() + 1) << 5) | time.getDate(),
    time: (time.getHours() << 11) | (time.getMinutes() << 5) | (time.getSeconds() >> 1),
  };
}

// The "extended timestamp" extra field (0x5455): the modification time in Unix seconds, which
// ZIP tools prefer to the MS-DOS fields (no time zone, two-second steps). Only for times that fit.
function unixTimeField(time) {
  const seconds = time ? Math.floor(time.getTime() / 1000) : NaN;
  if (!Number.isFinite(seconds) || seconds < 0 || seconds > 0x7fffffff) return new Uint8Array(0);
  const field = new DataView(new ArrayBuffer(9));
  field.setUint16(0, 0x5455, true);
  field.setUint16(2, 5, true);
  field.setUint8(4, 1);  // the modification time follows
  field.setUint32(5, seconds, true);
  return new Uint8Array(field.buffer);
}

// The ZIP64 extra field (0x0001) holding `values` (numbers), each in 8 bytes.
function zip64Field(values) {
  const field = new DataView(new ArrayBuffer(4 + 8 * values.length));
  field.setUint16(0, 0x0001, true);
  field.setUint16(2, 8 * values.length, true);
  values.forEach((value, i) => field.setBigUint64(4 + 8 * i, BigInt(value), true));
  return new Uint8Array(field.buffer);
}

function joined(arrays) {
  const out = new Uint8Array(arrays.reduce((sum, a) => sum + a.length, 0));
  let at = 0;
  for (const a of arrays) { out.set(a, at); at += a.length; }
  return out;
}

const kPackedPart = 8 << 20;

export class StoredZip {
  constructor() {
    this.parts = [];
    this.pending = [];  // records and small data, joined into one part when they grow large
    this.pendingBytes = 0;
    this.central = [];
    this.offset = 0;
    this.count = 0;
    this.encoder = new TextEncoder();
  }

  pack(bytes) {
    this.pending.push(bytes);
    this.pendingBytes += bytes.length;
    if (this.pendingBytes >= kPackedPart) this.flush();
  }

  flush() {
    if (this.pending.length) this.parts.push(joined(this.pending));
    this.pending = [];
    this.pendingBytes = 0;
  }

  // One entry: `name` with '/' between folders, `data` a Blob or bytes (a Uint8Array, copied
  // into the ZIP's own parts), `crc` the CRC-32 to record (the
  // caller's: a damaged entry keeps the one its archive stores, so that ZIP tools see the
  // damage), `time` a Date or null.
  add(name, data, crc, time) {
    const nameBytes = this.encoder.encode(name);
    const size = data instanceof Uint8Array ? data.length : data.size;
    const large = size >= kMax32;
    const farOffset = this.offset >= kMax32;
    const dos = dosTime(time);
    const timeField = unixTimeField(time);
    const needed = large || farOffset ? kNeededZip64 : kNeeded;

    // The local header: ZIP64 sizes when the data is too large for the classic fields.
    const localExtra = joined([large ? zip64Field([size, size]) : new Uint8Array(0), timeField]);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, needed, true);
    local.setUint16(6, kUtf8Names, true);
    local.setUint16(10, dos.time, true);
    local.setUint16(12, dos.date, true);
    local.setUint32(14, crc >>> 0, true);
    local.setUint32(18, large ? kMax32 : size, true);
    local.setUint32(22, large ? kMax32 : size, true);
    local.setUint16(26, nameBytes.length, true);
    local.setUint16(28, localExtra.length, true);
    this.pack(new Uint8Array(local.buffer));
    this.pack(nameBytes);
    this.pack(localExtra);
    if (data instanceof Uint8Array) {
      this.pack(data);
    } else {
      this.flush();
      this.parts.push(data);
    }

    // The central record: ZIP64 values only for the fields that do not fit, in their fixed order.
    const wide = [];
    if (large) wide.push(size, size);
    if (farOffset) wide.push(this.offset);
    const centralExtra = joined([wide.length ? zip64Field(wide) : new Uint8Array(0), timeField]);
    const record = new DataView(new ArrayBuffer(46));
    record.setUint32(0, 0x02014b50, true);
    record.setUint16(4, kMadeByUnix, true);
    record.setUint16(6, needed, true);
    record.setUint16(8, kUtf8Names, true);
    record.setUint16(12, dos.time, true);
    record.setUint16(14, dos.date, true);
    record.setUint32(16, crc >>> 0, true);
    record.setUint32(20, large ? kMax32 : size, true);
    record.setUint32(24, large ? kMax32 : size, true);
    record.setUint16(28, nameBytes.length, true);
    record.setUint16(30, centralExtra.length, true);
    record.setUint32(38, (kFileMode << 16) >>> 0, true);
    record.setUint32(42, farOffset ? kMax32 : this.offset, true);
    this.central.push(new Uint8Array(record.buffer), nameBytes, centralExtra);

    this.offset += 30 + nameBytes.length + localExtra.length + size;
    this.count++;
  }

  // The whole ZIP, the central directory and its end records after the entries.
  finish() {
    this.flush();
    const centralSize = this.central.reduce((sum, part) => sum + part.length, 0);
    const centralOffset = this.offset;
    const tail = [];
    const zip64 = this.count >= kMax16 || centralSize >= kMax32 || centralOffset >= kMax32;
    if (zip64) {
      const record = new DataView(new ArrayBuffer(56));
      record.setUint32(0, 0x06064b50, true);
      record.setBigUint64(4, 44n, true);
      record.setUint16(12, kMadeByUnix, true);
      record.setUint16(14, kNeededZip64, true);
      record.setBigUint64(24, BigInt(this.count), true);
      record.setBigUint64(32, BigInt(this.count), true);
      record.setBigUint64(40, BigInt(centralSize), true);
      record.setBigUint64(48, BigInt(centralOffset), true);
      const locator = new DataView(new ArrayBuffer(20));
      locator.setUint32(0, 0x07064b50, true);
      locator.setBigUint64(8, BigInt(centralOffset + centralSize), true);
      locator.setUint32(16, 1, true);
      tail.push(new Uint8Array(record.buffer), new Uint8Array(locator.buffer));
    }
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, Math.min(this.count, kMax16), true);
    end.setUint16(10, Math.min(this.count, kMax16), true);
    end.setUint32(12, Math.min(centralSize, kMax32), true);
    end.setUint32(16, Math.min(centralOffset, kMax32), true);
    tail.push(new Uint8Array(end.buffer));
    return new Blob([...this.parts, joined([...this.central, ...tail])],
                    {type: 'application/zip'});
  }
}
