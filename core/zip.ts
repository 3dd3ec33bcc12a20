// A zip archive of text files, stored without compression: the one file a browser without a folder
// picker can offer for download in place of a folder. Names are UTF-8 (flag bit 11), so Cyrillic and
// Kazakh folder names survive every common unpacker.

export interface ZipTextFile {
  path: string;
  content: string;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]!) & 0xff]! ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** The local time as MS-DOS stores it: two-second steps, years from 1980. */
function dosTime(time: Date): { date: number; clock: number } {
  const year = Math.min(Math.max(time.getFullYear(), 1980), 2107);
  return {
    date: ((year - 1980) << 9) | ((time.getMonth() + 1) << 5) | time.getDate(),
    clock: (time.getHours() << 11) | (time.getMinutes() << 5) | Math.floor(time.getSeconds() / 2),
  };
}

/** Raised for archives beyond the classic format's limits (65,535 entries, 4 GiB). */
export class ZipTooLargeError extends Error {
  constructor() {
    super('zip-too-large');
    this.name = 'ZipTooLargeError';
  }
}

export function zipTextFiles(files: readonly ZipTextFile[], time: Date): Uint8Array<ArrayBuffer> {
  if (files.length > 0xffff) throw new ZipTooLargeError();
  const encoder = new TextEncoder();
  const { date, clock } = dosTime(time);
  const entries = files.map((file) => {
    const name = encoder.encode(file.path);
    const data = encoder.encode(file.content);
    return { name, data, crc: crc32(data) };
  });
  const localSize = entries.reduce((sum, entry) => sum + 30 + entry.name.length + entry.data.length, 0);
  const centralSize = entries.reduce((sum, entry) => sum + 46 + entry.name.length, 0);
  if (localSize + centralSize + 22 > 0xffffffff) throw new ZipTooLargeError();
  const out = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(out.buffer);
  let at = 0;
  const u16 = (value: number) => {
    view.setUint16(at, value, true);
    at += 2;
  };
  const u32 = (value: number) => {
    view.setUint32(at, value, true);
    at += 4;
  };
  const bytes = (value: Uint8Array) => {
    out.set(value, at);
    at += value.length;
  };
  // The fields the local header and the central directory share, from "version needed" to the name's length.
  const described = (entry: (typeof entries)[number]) => {
    u16(20); // version needed: 2.0
    u16(0x0800); // UTF-8 names
    u16(0); // stored
    u16(clock);
    u16(date);
    u32(entry.crc);
    u32(entry.data.length);
    u32(entry.data.length);
    u16(entry.name.length);
  };
  const offsets: number[] = [];
  for (const entry of entries) {
    offsets.push(at);
    u32(0x04034b50);
    described(entry);
    u16(0); // extra
    bytes(entry.name);
    bytes(entry.data);
  }
  const centralStart = at;
  entries.forEach((entry, index) => {
    u32(0x02014b50);
    u16(20); // made by: 2.0
    described(entry);
    u16(0); // extra
    u16(0); // comment
    u16(0); // disk
    u16(0); // internal attributes
    u32(0); // external attributes
    u32(offsets[index]!);
    bytes(entry.name);
  });
  const centralLength = at - centralStart;
  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(entries.length);
  u16(entries.length);
  u32(centralLength);
  u32(centralStart);
  u16(0);
  return out;
}
