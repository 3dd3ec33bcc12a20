// Reading a space that is not the open one, straight from its own databases, for an installation
// backup: a fresh root document and one fresh body document at a time, each on the store its space
// uses (encrypted with the given key, plain otherwise), closed again as soon as it is encoded.
import * as Y from 'yjs';
import type { BackupSpaceContent } from '../core/backupFile';
import { encodeSnapshot } from '../core/backupFile';
import { rootDocGuid } from '../core/document';
import { noteBodyGuid } from '../core/notes';
import { EncryptedPersistence } from './crypto/encryptedPersistence';
import { PlainPersistence } from './plainPersistence';
import { noteDatabaseName, rootDatabaseName } from './spaces';
import { StorageError, databaseLooksEncrypted } from './storage';
import { providerLoaded, ROOT_LOAD_TIMEOUT_MS, type Persistence } from './store';

/** Runs `read` over the document loaded from its database, then closes the store whatever happens. */
async function withLoadedDocument<T>(name: string, doc: Y.Doc, key: CryptoKey | null, timeoutMs: number, read: () => T | Promise<T>): Promise<T> {
  try {
    // Plain reading of a database laid out by the encrypted store would only ever show it empty.
    if (!key && (await databaseLooksEncrypted(name))) throw new StorageError('storage-did-not-open');
    const provider: Persistence = key ? new EncryptedPersistence(name, doc, key) : new PlainPersistence(name, doc);
    try {
      await providerLoaded(provider, timeoutMs);
      return await read();
    } finally {
      await provider.destroy();
    }
  } finally {
    doc.destroy();
  }
}

/** The root and every note body of a space, read from its databases one document at a time. */
export function readSpaceContent(spaceId: string, key: CryptoKey | null, timeoutMs: number = ROOT_LOAD_TIMEOUT_MS): Promise<BackupSpaceContent> {
  const root = new Y.Doc({ guid: rootDocGuid(spaceId) });
  return withLoadedDocument(rootDatabaseName(spaceId), root, key, timeoutMs, async () => {
    const noteBodies: Record<string, string> = {};
    for (const noteId of root.getMap('notes').keys()) {
      const body = new Y.Doc({ guid: noteBodyGuid(noteId), gc: false });
      noteBodies[noteId] = await withLoadedDocument(noteDatabaseName(spaceId, noteId), body, key, timeoutMs, () => encodeSnapshot(body));
    }
    return { root: encodeSnapshot(root), noteBodies };
  });
}
