// Archives in the module's file system, read in place: each one is a device node whose reads are
// served from a cache of large blocks of the user's file (a File in the browser's worker, a
// descriptor in Node), so the reader's small reads cost no trip to the file each, and the
// archive is never held in memory whole. Offsets are JavaScript numbers: archives past 4 GiB.
Module['addArchive'] = function (name, source, blockSize) {
  var block = blockSize || (4 << 20);
  if (!FS.analyzePath('/in').exists) FS.mkdir('/in');
  Module.archiveCount = (Module.archiveCount || 0) + 1;
  var folder = '/in/' + Module.archiveCount;
  FS.mkdir(folder);
  var cached = [];  // up to two blocks: {start, bytes}
  function fetchBlock(start) {
    for (var i = 0; i < cached.length; i++) {
      if (cached[i].start === start) return cached[i].bytes;
    }
    var bytes = source.read(start, Math.min(block, Math.max(0, source.size - start)));
    cached.unshift({start: start, bytes: bytes});
    if (cached.length > 2) cached.pop();
    return bytes;
  }
  var device = FS.makedev(64, Module.archiveCount);
  FS.registerDevice(device, {
    open: function (stream) { stream.seekable = true; },
    close: function () {},
    read: function (stream, heap, offset, length, position) {
      var out = new Uint8Array(heap.buffer, heap.byteOffset + offset, length);
      var done = 0;
      while (done < length && position + done < source.size) {
        var at = position + done;
        var left = length - done;
        if (left >= block && at % block === 0) {  // large reads go straight to the file
          var direct = source.read(at, Math.min(left - left % block, source.size - at));
          out.set(direct, done);
          done += direct.length;
          if (direct.length === 0) break;
          continue;
        }
        var start = at - at % block;
        var bytes = fetchBlock(start);
        var from = at - start;
        if (from >= bytes.length) break;
        var n = Math.min(left, bytes.length - from);
        out.set(bytes.subarray(from, from + n), done);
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
