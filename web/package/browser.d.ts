import type { ArchiveCut, Entry, HeaderRecord, UnpackProblem } from './index.js';

export { ArchiveCut, Entry, HeaderRecord, UnpackProblem };

export interface PlanItem {
  index: number; name: string; fate: 'write' | 'skip' | 'not-chosen'; path: string | null;
  code?: number; offset?: number; length?: number; problem: string; superseded?: boolean; lost?: boolean;
}

export interface Progress { entries: number; entriesTotal: number; bytes: number; bytesTotal: number; }

export interface JobOptions {
  onProgress?: (done: number, total: number, counts: Progress) => void;
  /** Compare each entry with the checksum the archive stores (default true). */
  verify?: boolean;
  /** Asked between entries: once aborted, the work stops and `cancelled` is true (the ZIP then has no blob). */
  signal?: AbortSignal;
}

export interface BrowserArchive {
  readonly file: File;
  readonly header: HeaderRecord;
  readonly entries: Entry[];
  /** What a cut cost, as `orvane` says it ("cut short at byte N: 1 of 3 entries lost"); null for a whole archive. */
  readonly cut: string | null;
  readonly plan: { entries: PlanItem[]; unmatched: string[] };
  /** Set when the file ends before the archive does: it is opened for what it holds. */
  readonly cut: ArchiveCut | null;
  infoText(options?: { all?: boolean }): string;
  listText(options?: { long?: boolean }): string;
  /** The entry's data; `verify` (default true) fails the stream after its last byte when it differs from its checksum. */
  read(entry: Entry | number, options?: { verify?: boolean }): ReadableStream<Uint8Array>;
  /** Every entry into the folder `into`; each summed as it is written, a mismatch a problem (the file is written all the same). */
  unpack(into: FileSystemDirectoryHandle, options?: JobOptions):
    Promise<{ written: number; problems: UnpackProblem[]; mismatches: UnpackProblem[]; cancelled: boolean }>;
  /** A stored ZIP; an entry whose data differs from its checksum keeps the stored one, so ZIP tools see the damage. */
  zip(options?: JobOptions):
    Promise<{ blob?: Blob; written: number; problems: UnpackProblem[]; mismatches: UnpackProblem[]; cancelled: boolean }>;
  close(): void;
}

export class OrvaneError extends Error {
  readonly kind: 'not-an-archive' | 'damaged' | 'entry' | 'checksum';
  readonly code?: number;
}

/** Opens `file` in a Web Worker; its header record and file table are read at once. */
export function open(file: File): Promise<BrowserArchive>;
