// The names under which the server keeps a space's documents. In an encrypted space they are
// hidden: 64 hex digits that tell the server nothing about which note, how many, or when.
import type { Id } from '../../core/ids';
import { hideDocName } from '../../core/crypto';
import { isSpaceLocked, spaceEnvelope } from '../crypto/spaceKeys';
import { forgetSyncPositions } from './cursors';

export const ROOT_SUFFIX = 'root';

export function noteSuffix(noteId: Id): string {
  return `note:${noteId}`;
}

/** The space id is always in the plain name: two spaces on one server must never share a document. */
export async function docName(spaceId: string, suffix: string): Promise<string> {
  const plain = `${spaceId}/${suffix}`;
  const envelope = spaceEnvelope(spaceId);
  if (envelope) return hideDocName(envelope.nameSalt, plain);
  // An unreadable envelope still means ciphertext: a plain name would leak what it hides.
  if (isSpaceLocked(spaceId)) throw new Error('the-space-is-locked-storage-cannot-be-opened-without-a-key');
  return plain;
}

/**
 * Forgets the sync cursors and receipts of a space whose databases were wiped, so the next
 * connection replays in full instead of folding an old position over the server's history. Both
 * the plain and the hidden names go: a space being locked or unlocked changes which is in use.
 * Every plain name of the space goes even when its notes are not known here (a space that is not
 * the active one); hidden names can only be made from the note ids given.
 */
export async function forgetSpaceSync(spaceId: string, noteIds: readonly Id[]): Promise<void> {
  const suffixes = [ROOT_SUFFIX, ...noteIds.map(noteSuffix)];
  const hidden = new Set<string>();
  const envelope = spaceEnvelope(spaceId);
  if (envelope) for (const suffix of suffixes) hidden.add(await hideDocName(envelope.nameSalt, `${spaceId}/${suffix}`));
  const plain = `${spaceId}/`;
  forgetSyncPositions((name) => name.startsWith(plain) || hidden.has(name));
}
