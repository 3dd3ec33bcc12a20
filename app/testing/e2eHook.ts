// A door for browser tests into the real store and workspace, present only in builds made with
// `--mode e2e`: there is no interface to type into yet, and seeding through the application's own
// operations keeps the tests honest about what is stored.
import type { NoteMeta } from '../../core/model';
import { bootstrap } from '../bootstrap';
import { storageFailure, type StorageFailure } from '../storageHealth';
import { closeNoteBody, openNoteBody, rootPersistenceBarrier, SPACE_ID, withNoteBody, workspace } from '../store';

export interface ZekuTestHook {
  spaceId: string;
  start(): Promise<void>;
  /** Creates a note with its text and resolves once both are durable. */
  createNote(title: string, text: string): Promise<string>;
  readNote(id: string): Promise<{ meta: NoteMeta | null; text: string }>;
  databases(): Promise<string[]>;
  storageFailure(): StorageFailure | null;
}

export function installTestHook(): void {
  const hook: ZekuTestHook = {
    spaceId: SPACE_ID,
    start: () => bootstrap(),
    async createNote(title, text) {
      const note = workspace.createNote({ title });
      const body = openNoteBody(note.id);
      try {
        await body.loaded;
        workspace.transact(() => body.text.insert(0, text));
        await body.durable();
        await rootPersistenceBarrier();
      } finally {
        await closeNoteBody(note.id);
      }
      return note.id;
    },
    async readNote(id) {
      const meta = workspace.getNote(id) ?? null;
      return { meta, text: await withNoteBody(id, (text) => text.toString()) };
    },
    async databases() {
      return (await indexedDB.databases()).map((info) => info.name ?? '').sort();
    },
    storageFailure,
  };
  (window as unknown as { __zekuTest?: ZekuTestHook }).__zekuTest = hook;
}
