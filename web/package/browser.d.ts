import type { Entry, HeaderRecord, UnpackProblem } from './index.js';

export { Entry, HeaderRecord, UnpackProblem };

export interface PlanItem {
  index: number; name: string; fate: 'write' | 'skip' | 'not-chosen'; path: string | null;
  code?: number; offset?: number; length?: number; problem: string; superseded?: boolean; lost?: boolean;
}

export interface BrowserArchive {
  readonly file: File;
  readonly header: HeaderRecord;
  readonly entries: Entry[];
  /** What a cut cost, as `orvane` says it ("cut short at byte N: 1 of 3 entries lost"); null for a whole archive. */
  readonly cut: string | null;
  readonly plan: { entries: PlanItem[]; unmatched: string[] };
  infoText(options?: { all?: boolean }): string;
  listText(options?: { long?: boolean }): string;
  read(entry: Entry | number): ReadableStream<Uint8Array>;
  unpack(into: FileSystemDirectoryHandle, options?: { onProgress?: (done: number, total: number) => void }):
    Promise<{ written: number; problems: { name: string; problem: string }[] }>;
  zip(options?: { onProgress?: (done: number, total: number) => void }):
    Promise<{ blob: Blob; problems: { name: string; problem: string }[] }>;
  close(): void;
}

export class OrvaneError extends Error {
  readonly kind: 'not-an-archive' | 'damaged' | 'entry';
  readonly code?: number;
}

/** Opens `file` in a Web Worker; its header record and file table are read at once. */
export function open(file: File): Promise<BrowserArchive>;
