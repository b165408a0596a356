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

// A growing run of bytes that records are written into in place: a record costs no buffers
// of its own (20,000 entries' small arrays took most of the ZIP's time).
class ByteRun {
  constructor(size) {
    this.bytes = new Uint8Array(size);
    this.view = new DataView(this.bytes.buffer);
    this.length = 0;
  }

  room(n) {
    if (this.length + n <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + n));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
    this.view = new DataView(grown.buffer);
  }

  u8(value) { this.room(1); this.view.setUint8(this.length, value); this.length += 1; }
  u16(value) { this.room(2); this.view.setUint16(this.length, value, true); this.length += 2; }
  u32(value) { this.room(4); this.view.setUint32(this.length, value >>> 0, true); this.length += 4; }
  u64(value) { this.room(8); this.view.setBigUint64(this.length, BigInt(value), true); this.length += 8; }
  put(bytes) { this.room(bytes.length); this.bytes.set(bytes, this.length); this.length += bytes.length; }
  zeros(n) { this.room(n); this.bytes.fill(0, this.length, this.length + n); this.length += n; }
  written() { return this.bytes.subarray(0, this.length); }
}

// The Unix time of `time` for the "extended timestamp" extra field (0x5455), which ZIP tools
// prefer to the MS-DOS fields (no time zone, two-second steps); null where it does not fit.
function unixSeconds(time) {
  const seconds = time ? Math.floor(time.getTime() / 1000) : NaN;
  return Number.isFinite(seconds) && seconds >= 0 && seconds <= 0x7fffffff ? seconds : null;
}
const kUnixTimeFieldSize = 9;

// The extra fields of a record: ZIP64 (0x0001) holding `wide` (numbers, 8 bytes each), then the
// extended timestamp with the modification time.
function extraSize(wide, seconds) {
  return (wide.length ? 4 + 8 * wide.length : 0) + (seconds === null ? 0 : kUnixTimeFieldSize);
}
function putExtra(run, wide, seconds) {
  if (wide.length) {
    run.u16(0x0001);
    run.u16(8 * wide.length);
    for (const value of wide) run.u64(value);
  }
  if (seconds !== null) {
    run.u16(0x5455);
    run.u16(5);
    run.u8(1);  // the modification time follows
    run.u32(seconds);
  }
}

const kPackedPart = 8 << 20;

export class StoredZip {
  constructor() {
    this.parts = [];
    this.pending = null;  // a ByteRun of records and small data, one part when large
    this.central = new ByteRun(1 << 20);
    this.offset = 0;
    this.count = 0;
    this.encoder = new TextEncoder();
  }

  // The run that records and small data go into, made when first needed.
  run() {
    if (!this.pending) this.pending = new ByteRun(kPackedPart + (64 << 10));
    return this.pending;
  }

  flush() {
    if (this.pending && this.pending.length) this.parts.push(this.pending.written());
    this.pending = null;
  }

  // One entry: `name` with '/' between folders, `data` a Blob or bytes (a Uint8Array, copied
  // into the ZIP's own parts), `crc` the CRC-32 to record (the
  // caller's: a damaged entry keeps the one its archive stores, so that ZIP tools see the
  // damage; setCrc() changes it later), `time` a Date or null. Returns where its records lie.
  add(name, data, crc, time) {
    const nameBytes = this.encoder.encode(name);
    const size = data instanceof Uint8Array ? data.length : data.size;
    const large = size >= kMax32;
    const farOffset = this.offset >= kMax32;
    const dos = dosTime(time);
    const seconds = unixSeconds(time);
    const needed = large || farOffset ? kNeededZip64 : kNeeded;

    // The local header: ZIP64 sizes when the data is too large for the classic fields.
    const localWide = large ? [size, size] : [];
    const localExtra = extraSize(localWide, seconds);
    const local = this.run();
    const placed = {local, localCrc: local.length + 14, centralCrc: this.central.length + 16};
    local.u32(0x04034b50);
    local.u16(needed);
    local.u16(kUtf8Names);
    local.u16(0);  // stored
    local.u16(dos.time);
    local.u16(dos.date);
    local.u32(crc);
    local.u32(large ? kMax32 : size);
    local.u32(large ? kMax32 : size);
    local.u16(nameBytes.length);
    local.u16(localExtra);
    local.put(nameBytes);
    putExtra(local, localWide, seconds);
    if (data instanceof Uint8Array) {
      // Parts are joined as they stand: data that does not fit this one starts the next.
      if (local.length + data.length > local.bytes.length) this.flush();
      this.run().put(data);
      if (this.pending.length >= kPackedPart) this.flush();
    } else {
      this.flush();
      this.parts.push(data);
    }

    // The central record: ZIP64 values only for the fields that do not fit, in their fixed order.
    const wide = [];
    if (large) wide.push(size, size);
    if (farOffset) wide.push(this.offset);
    const record = this.central;
    record.u32(0x02014b50);
    record.u16(kMadeByUnix);
    record.u16(needed);
    record.u16(kUtf8Names);
    record.u16(0);  // stored
    record.u16(dos.time);
    record.u16(dos.date);
    record.u32(crc);
    record.u32(large ? kMax32 : size);
    record.u32(large ? kMax32 : size);
    record.u16(nameBytes.length);
    record.u16(extraSize(wide, seconds));
    record.zeros(6);  // no comment, disk 0, no internal attributes
    record.u32((kFileMode << 16) >>> 0);
    record.u32(farOffset ? kMax32 : this.offset);
    record.put(nameBytes);
    putExtra(record, wide, seconds);

    this.offset += 30 + nameBytes.length + localExtra + size;
    this.count++;
    return placed;
  }

  // The CRC-32 recorded for the entry add() placed, changed before finish(). Parts keep their
  // bytes until then, so the local header is changed where it lies.
  setCrc(placed, crc) {
    placed.local.view.setUint32(placed.localCrc, crc >>> 0, true);
    this.central.view.setUint32(placed.centralCrc, crc >>> 0, true);
  }

  // The whole ZIP, the central directory and its end records after the entries.
  finish() {
    this.flush();
    const centralSize = this.central.length;
    const centralOffset = this.offset;
    const tail = this.central;
    const zip64 = this.count >= kMax16 || centralSize >= kMax32 || centralOffset >= kMax32;
    if (zip64) {
      tail.u32(0x06064b50);
      tail.u64(44);
      tail.u16(kMadeByUnix);
      tail.u16(kNeededZip64);
      tail.zeros(8);  // this disk, the disk of the central directory
      tail.u64(this.count);
      tail.u64(this.count);
      tail.u64(centralSize);
      tail.u64(centralOffset);
      tail.u32(0x07064b50);  // the locator
      tail.u32(0);
      tail.u64(centralOffset + centralSize);
      tail.u32(1);
    }
    tail.u32(0x06054b50);
    tail.zeros(4);
    tail.u16(Math.min(this.count, kMax16));
    tail.u16(Math.min(this.count, kMax16));
    tail.u32(Math.min(centralSize, kMax32));
    tail.u32(Math.min(centralOffset, kMax32));
    tail.u16(0);  // no comment
    return new Blob([...this.parts, tail.written()], {type: 'application/zip'});
  }
}
