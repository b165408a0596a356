import { Readable } from 'node:stream';

/** The header record, as `orvane info --json` gives it. */
export interface HeaderRecord {
  vers: number; fsiz: number; guid: string; uuid: string; ftim: string; ftim_utc?: string; dire: number;
  titl: string; isbn: string; wrtr: string; publ: string; date: string; genr: string; copy: string;
  link: string; makr: string; comt: string;
}

/** One entry of the file table, as `orvane list --json` gives it. */
export interface Entry {
  index: number;
  /** As stored. */
  name: string;
  /** As `orvane list` shows it: '/' between folders. */
  shown_name: string;
  position: number; size: number; crc: number; mtime: string; mtime_utc?: string;
  /** Only in an archive cut short: whether the entry's data lies whole before the cut. */
  whole?: boolean;
}

/** What the cut of an archive cut short took: the warning, the command line's words for the cut, the entries it reached. */
export interface ArchiveCut { text: string; reason: string; entries: number[]; }

export interface UnpackProblem { index: number; name: string; problem: string; }

export interface UnpackOptions {
  /** Shell-style patterns, as `orvane unpack -i`. */
  include?: string[];
  /** Shell-style patterns, as `orvane unpack -x`. */
  exclude?: string[];
  onEntry?: (item: { index: number; name: string; path: string }) => void;
  /** Compare each entry with the checksum the archive stores (default true); a mismatch is a problem, its file written all the same. */
  verify?: boolean;
}

export interface ReadOptions {
  /** Compare the entry with the checksum the archive stores (default true); a mismatch fails the stream after its last byte. */
  verify?: boolean;
}

export interface Archive {
  readonly file: string;
  readonly header: HeaderRecord;
  readonly entries: Entry[];
  /** Set when the file ends before the archive does: it is opened for what it holds, as `orvane` opens it. */
  readonly cut: ArchiveCut | null;
  /** What `orvane info` prints. */
  infoText(options?: { all?: boolean }): string;
  /** What `orvane list` prints. */
  listText(options?: { long?: boolean }): string;
  /** The entry's data; an entry not held whole delivers what is there, then fails with an OrvaneError. */
  read(entry: Entry | number, options?: ReadOptions): Readable;
  /** Every entry read as `orvane test` reads it, nothing written; the problems in table order, in the command line's words. */
  test(): Promise<{ sound: boolean; problems: UnpackProblem[] }>;
  /** Every chosen entry into the folder `into`. */
  unpack(into: string, options?: UnpackOptions): Promise<{ written: number; problems: UnpackProblem[] }>;
  close(): void;
}

/** An archive that cannot be opened ("not-an-archive", "damaged"), an entry not held whole ("entry", with `code`), one whose data differs from its checksum ("checksum"), or a call on a closed archive ("closed"). */
export class OrvaneError extends Error {
  readonly kind: 'not-an-archive' | 'damaged' | 'entry' | 'checksum' | 'closed';
  readonly code?: number;
}

/** Opens the archive at `file`; its header record and file table are read at once. With `crc32`, the checksums it stores are taken as CRC-32 whatever it says (`orvane --crc32`). */
export function open(file: string, options?: { crc32?: boolean }): Promise<Archive>;
