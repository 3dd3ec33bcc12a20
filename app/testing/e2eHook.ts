// A door for browser tests into the real store and workspace, present only in builds made with
// `--mode e2e`: there is no interface to type into yet, and seeding through the application's own
// operations keeps the tests honest about what is stored.
import { EditorView } from '@codemirror/view';
import * as Y from 'yjs';
import { sealSpace, unlockWithPassword } from '../../core/crypto';
import type { NoteMeta } from '../../core/model';
import { bootstrap } from '../bootstrap';
import { EncryptedPersistence } from '../crypto/encryptedPersistence';
import { isPasswordSpaceEnvelope, rememberKey, spaceEnvelope, spaceKey, writeSpaceEnvelope } from '../crypto/spaceKeys';
import { storageFailure, type StorageFailure } from '../storageHealth';
import { measureCryptoStore, type CryptoFigures } from './cryptoBench';
import { editorBench, type EditorBenchHook } from './editorBench';
import { taskSeed, type TaskSeedHook } from './taskSeed';
import { panelBench, watchListStart, type PanelBenchHook } from './panelBench';
import { backupBench, type BackupBenchHook } from './backupBench';
import { closeNoteBody, noteBodyStore, noteDbName, openNoteBody, persistenceBarrier, rootPersistenceBarrier, SPACE_ID, withNoteBody, workspace } from '../store';
import { syncNoteMeta } from '../noteMeta';
import { syncStatus } from '../sync/sync';
import { PlainPersistence } from '../plainPersistence';
import { seededRandom } from '../../core/testing/seeded';

export interface ZekuTestHook {
  spaceId: string;
  start(): Promise<void>;
  /** Creates a note with its text and resolves once both are durable. */
  createNote(title: string, text: string): Promise<string>;
  /** Resolves once every change to the root document so far is on disk. */
  rootDurable(): Promise<void>;
  readNote(id: string): Promise<{ meta: NoteMeta | null; text: string }>;
  /** Appends to a note's text through a temporary lease, as a quick edit from a list does. */
  appendText(id: string, text: string): Promise<void>;
  /** The sync connection's status. */
  syncStatus(): string;
  databases(): Promise<string[]>;
  storageFailure(): StorageFailure | null;
  /**
   * Before `start`: seals the active space under the password if it has no envelope, otherwise
   * opens its envelope; the opened key is kept in memory. "wrong" leaves the space locked.
   */
  unlockSpace(password: string): Promise<'sealed' | 'opened' | 'wrong'>;
  /**
   * Types into a note's body through an encrypted store of its own, the characters of `alphabet` in
   * turn without pause, calling `window.__zekuAck(count)` once each character's barrier completed.
   * Resolves once typing has begun; it goes on until the page dies.
   */
  startTyping(noteId: string, compactEvery: number, alphabet: string): Promise<void>;
  /** Whether the typing store is compacting right now. */
  compacting(): boolean;
  /**
   * Types into existing notes through the application's own stores, whichever kind the space uses:
   * each note is opened as an editor opens it, and in a seeded random order the notes get bursts
   * of the characters of `alphabet` in turn, with pauses after which the note's title and index
   * entry are brought up to date as the editor does. Once a character's body barrier completed,
   * `window.__zekuNoteAck(noteId, count)` is called (when exposed) and `window.__zekuAcked[noteId]` set.
   * Resolves once typing has begun; it goes on until the page dies.
   */
  typeIntoNotes(noteIds: string[], alphabet: string, seed: number): Promise<void>;
  /** What the stores are doing right now, to tell where a kill landed. */
  activity(): { compacting: boolean; indexing: number };
  /** The encrypted store's benchmark, run in this engine. */
  measureCrypto(): Promise<CryptoFigures>;
  /** The notes panel benchmark's seeding and bare decode. */
  panelBench: PanelBenchHook;
  /** The backup benchmark's seeding and timed steps. */
  backupBench: BackupBenchHook;
  /** Tasks seeded and read through the workspace. */
  tasks: TaskSeedHook;
  /** The open editor's text, as its state holds it (live preview hides syntax on screen). */
  editorText(): string | null;
  /**
   * A change from another device: made in a separate document and applied to the body as a sync
   * update, inserting `text` at `index`.
   */
  applyRemoteChange(noteId: string, index: number, text: string): Promise<void>;
  /** How many after-transaction listeners the note body's document carries. */
  bodyListeners(noteId: string): Promise<number>;
  /** The editor benchmark's measurements. */
  editorBench: EditorBenchHook;
  /** Sets a note's typewriter flag, as the note's menu does. */
  setTypewriter(noteId: string, on: boolean): void;
  /** Every note's identifier, in the workspace's listing order. */
  noteIds(): string[];
  /** Creates a project; resolves with its id once durable. */
  seedProject(name: string): Promise<string>;
  /** Every task as backup tests compare them: title, status, project name, trashed or not. */
  workspaceTasks(): { title: string; status: string; project: string | null; deleted: boolean }[];
}

let typing: EncryptedPersistence | null = null;
let typedNotes: string[] = [];
let indexing = 0;

type AckWindow = Window & { __zekuNoteAck?: (noteId: string, count: number) => void; __zekuAcked?: Record<string, number> };

function acknowledge(noteId: string, count: number): void {
  const page = window as AckWindow;
  const acked = (page.__zekuAcked ??= {});
  if ((acked[noteId] ?? 0) >= count) return;
  acked[noteId] = count;
  page.__zekuNoteAck?.(noteId, count);
}

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function installTestHook(): void {
  watchListStart();
  const hook: ZekuTestHook = {
    spaceId: SPACE_ID,
    start: () => bootstrap(),
    rootDurable: () => rootPersistenceBarrier(),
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
    async appendText(id, addition) {
      await withNoteBody(id, async (text) => {
        workspace.transact(() => text.insert(text.length, addition));
        await noteBodyStore(id)?.whenIdle?.();
      });
    },
    syncStatus: () => syncStatus(),
    async databases() {
      return (await indexedDB.databases()).map((info) => info.name ?? '').sort();
    },
    storageFailure,
    async unlockSpace(password) {
      const envelope = spaceEnvelope(SPACE_ID);
      if (!envelope) {
        const sealed = await sealSpace(password);
        writeSpaceEnvelope(SPACE_ID, sealed.envelope);
        rememberKey(SPACE_ID, sealed.masterKey);
        return 'sealed';
      }
      const key = isPasswordSpaceEnvelope(envelope) ? await unlockWithPassword(envelope, password) : null;
      if (!key) return 'wrong';
      rememberKey(SPACE_ID, key);
      return 'opened';
    },
    async startTyping(noteId, compactEvery, alphabet) {
      const key = spaceKey(SPACE_ID);
      if (!key) throw new Error('no key in memory');
      const doc = new Y.Doc({ gc: false });
      const store = new EncryptedPersistence(noteDbName(noteId), doc, key, compactEvery);
      typing = store;
      await store.ready;
      const text = doc.getText('md');
      const ack = (window as unknown as { __zekuAck: (count: number) => void }).__zekuAck;
      let count = 0;
      const typeOne = () => {
        if (store.failure) return;
        text.insert(text.length, alphabet[count % alphabet.length]!);
        count += 1;
        const typedSoFar = count;
        persistenceBarrier(store).then(
          () => ack(typedSoFar),
          () => undefined,
        );
        setTimeout(typeOne, 0);
      };
      typeOne();
    },
    compacting: () => typing?.compacting ?? false,
    async typeIntoNotes(noteIds, alphabet, seed) {
      const random = seededRandom(seed);
      const bodies = noteIds.map((id) => ({ id, body: openNoteBody(id), typed: 0 }));
      await Promise.all(bodies.map(({ body }) => body.loaded));
      typedNotes = noteIds;
      const typeBurst = async () => {
        const note = bodies[Math.floor(random() * bodies.length)]!;
        const burst = 1 + Math.floor(random() * 80);
        for (let i = 0; i < burst; i++) {
          const { body } = note;
          workspace.transact(() => body.text.insert(body.text.length, alphabet[note.typed % alphabet.length]!));
          note.typed += 1;
          const count = note.typed;
          body.durable().then(
            () => acknowledge(note.id, count),
            () => undefined,
          );
          if (random() < 0.3) await pause(0);
        }
        // The editor's pause: title and index entry follow the text (index writes in flight).
        if (random() < 0.5) {
          indexing += 1;
          void syncNoteMeta(note.id, note.body.text.toString())
            .catch(() => undefined)
            .finally(() => (indexing -= 1));
        }
        // Long pauses now and then let a plain store compact its log (it waits for a second of quiet).
        await pause(random() < 0.15 ? 900 + Math.floor(random() * 600) : Math.floor(random() * 30));
      };
      const loop = async () => {
        for (;;) await typeBurst();
      };
      void loop().catch(() => undefined);
    },
    activity: () => ({
      compacting: typedNotes.some((id) => {
        const store = noteBodyStore(id);
        return (store instanceof EncryptedPersistence || store instanceof PlainPersistence) && store.compacting;
      }),
      indexing,
    }),
    measureCrypto: () => measureCryptoStore(),
    panelBench,
    backupBench,
    tasks: taskSeed,
    editorText() {
      const element = document.querySelector<HTMLElement>('.note-editor .cm-editor');
      return element ? (EditorView.findFromDOM(element)?.state.doc.toString() ?? null) : null;
    },
    async applyRemoteChange(noteId, index, text) {
      await withNoteBody(noteId, (body) => {
        const doc = body.doc!;
        const remote = new Y.Doc({ gc: false });
        Y.applyUpdate(remote, Y.encodeStateAsUpdate(doc));
        remote.getText('md').insert(Math.min(index, body.length), text);
        Y.applyUpdate(doc, Y.encodeStateAsUpdate(remote, Y.encodeStateVector(doc)), 'sync');
      });
    },
    editorBench,
    setTypewriter: (noteId, on) => workspace.updateNote(noteId, { typewriter: on ? true : undefined }),
    noteIds: () => workspace.listNotes().map((note) => note.id),
    async seedProject(name) {
      const project = workspace.createProject({ name });
      await rootPersistenceBarrier();
      return project.id;
    },
    workspaceTasks: () =>
      workspace.listTasks().map((task) => ({
        title: task.title,
        status: task.status,
        project: task.projectId === undefined ? null : (workspace.getProject(task.projectId)?.name ?? null),
        deleted: task.deletedAt !== undefined,
      })),
    bodyListeners: (noteId) =>
      withNoteBody(noteId, (body) => (body.doc as unknown as { _observers: Map<string, Set<unknown>> })._observers.get('afterTransaction')?.size ?? 0),
  };
  (window as unknown as { __zekuTest?: ZekuTestHook }).__zekuTest = hook;
}
