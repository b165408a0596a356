// Archives in the module's file system, read in place: each one is a device node whose reads are
// served from a cache of blocks of the user's file (a File in the browser's worker, a descriptor
// in Node), so the reader's small reads cost no trip to the file each, and the archive is never
// held in memory whole. Offsets are JavaScript numbers: archives past 4 GiB.
//
// Each trip to the file costs about the same whatever it reads (FileReaderSync: some 2 ms), but
// reading more than is used costs memory and time too: the walk of an archive of large entries
// reads only a chunk header at each entry, far apart. So a block is small (64 KiB) after a jump,
// and doubles (up to `blockSize`) while the reads go on from where the last block ended. Small
// blocks stay cached (up to 32 MiB of them), so the header checks after the walk find them there.
// A source may also hold `headers`, a Map from position to bytes read ahead (the entries' chunk
// headers, read asynchronously in the browser): a read at such a position that they cover costs
// no trip to the file.
Module['addArchive'] = function (name, source, blockSize) {
  var largest = blockSize || (4 << 20);
  var smallest = Math.min(64 << 10, largest);
  var kCachedBytes = 32 << 20;
  if (!FS.analyzePath('/in').exists) FS.mkdir('/in');
  Module.archiveCount = (Module.archiveCount || 0) + 1;
  var folder = '/in/' + Module.archiveCount;
  FS.mkdir(folder);
  var cached = [];  // {start, bytes}, the most recently used first
  var cachedBytes = 0;
  var lastEnd = -1;  // where the last block read ends
  var lastSize = 0;
  function fetchBlock(at) {
    for (var i = 0; i < cached.length; i++) {
      var found = cached[i];
      if (at >= found.start && at < found.start + found.bytes.length) {
        if (i > 0) { cached.splice(i, 1); cached.unshift(found); }
        return found;
      }
    }
    var size = at === lastEnd ? Math.min(largest, lastSize * 2) : smallest;
    var bytes = source.read(at, Math.min(size, Math.max(0, source.size - at)));
    lastEnd = at + bytes.length;
    lastSize = size;
    var made = {start: at, bytes: bytes};
    cached.unshift(made);
    cachedBytes += bytes.length;
    while (cached.length > 1 && cachedBytes > kCachedBytes) cachedBytes -= cached.pop().bytes.length;
    return made;
  }
  var device = FS.makedev(64, Module.archiveCount);
  FS.registerDevice(device, {
    open: function (stream) { stream.seekable = true; },
    close: function () {},
    read: function (stream, heap, offset, length, position) {
      var out = new Uint8Array(heap.buffer, heap.byteOffset + offset, length);
      var held = source.headers && source.headers.get(position);  // read ahead by the caller
      if (held && held.length >= length) {
        out.set(held.subarray(0, length));
        return length;
      }
      var done = 0;
      while (done < length && position + done < source.size) {
        var at = position + done;
        var left = length - done;
        if (left >= largest) {  // large reads go straight to the file
          var direct = source.read(at, Math.min(left, source.size - at));
          out.set(direct, done);
          done += direct.length;
          if (direct.length === 0) break;
          continue;
        }
        var got = fetchBlock(at);
        var from = at - got.start;
        if (from >= got.bytes.length) break;
        var n = Math.min(left, got.bytes.length - from);
        out.set(got.bytes.subarray(from, from + n), done);
        done += n;
      }
      return done;
    },
    llseek: function (stream, offset, whence) {
      var position = offset;
      if (whence === 1) position += stream.position;
      else if (whence === 2) position += source.size;
      if (position < 0) throw new FS.ErrnoError(28);
      return position;
    },
  });
  var shown = String(name).replace(/[\/\0]/g, '_');
  if (shown === '' || shown === '.' || shown === '..') shown = '_';
  var path = folder + '/' + shown;
  FS.mkdev(path, 292, device);  // r--r--r--
  return path;
};

Module['removeArchive'] = function (path) {
  try { FS.unlink(path); FS.rmdir(path.substring(0, path.lastIndexOf('/'))); } catch (e) { /* gone */ }
};
