// A browser directory handle held in memory, for tests of code that writes and reads chosen
// folders: nested folders, files, entry listing and removal, and a settable permission.
import type { DirectoryHandle, FileHandle } from '../sync/folder';

/** An in-memory directory handle as a browser hands it over. */
export class MemoryFolder implements DirectoryHandle {
  readonly kind = 'directory' as const;
  readonly children = new Map<string, MemoryFolder | MemoryFile>();
  permission: PermissionState = 'granted';
  constructor(readonly name: string) {}
  async getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<DirectoryHandle> {
    let child = this.children.get(name);
    if (!child && options?.create) this.children.set(name, (child = new MemoryFolder(name)));
    if (!(child instanceof MemoryFolder)) throw new DOMException(name, 'NotFoundError');
    return child;
  }
  async getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandle> {
    let child = this.children.get(name);
    if (!child && options?.create) this.children.set(name, (child = new MemoryFile(name, '')));
    if (!(child instanceof MemoryFile)) throw new DOMException(name, 'NotFoundError');
    return child;
  }
  async *entries(): AsyncIterable<[string, MemoryFolder | MemoryFile]> {
    yield* this.children.entries();
  }
  async *keys(): AsyncIterable<string> {
    yield* this.children.keys();
  }
  async removeEntry(name: string): Promise<void> {
    this.children.delete(name);
  }
  async queryPermission(): Promise<PermissionState> {
    return this.permission;
  }
  async requestPermission(): Promise<PermissionState> {
    return this.permission;
  }
  file(path: string, contents: string): this {
    const pieces = path.split('/');
    const name = pieces.pop() as string;
    let folder: MemoryFolder = this;
    for (const piece of pieces) {
      let next = folder.children.get(piece);
      if (!next) folder.children.set(piece, (next = new MemoryFolder(piece)));
      folder = next as MemoryFolder;
    }
    folder.children.set(name, new MemoryFile(name, contents));
    return this;
  }
}

export class MemoryFile implements FileHandle {
  readonly kind = 'file' as const;
  constructor(
    readonly name: string,
    public contents: string,
  ) {}
  async getFile() {
    return { text: async () => this.contents };
  }
  async createWritable() {
    let written = '';
    return {
      write: async (data: string) => void (written += data),
      close: async () => void (this.contents = written),
    };
  }
}
