// A version of a note is not a copy of its text but a Yjs snapshot of the body document (state
// vector and delete set): a few dozen bytes from which the text at that moment is rebuilt out of the
// document's own history. This works only because note bodies never garbage-collect.
import * as Y from 'yjs';
import { fromBase64, toBase64 } from './crypto';

/** Standard base64 of the document's current snapshot. */
export function encodeSnapshot(doc: Y.Doc): string {
  return toBase64(Y.encodeSnapshot(Y.snapshot(doc)));
}

/** Raised when a version cannot be rebuilt from the body at hand. */
export class VersionUnreadableError extends Error {
  constructor() {
    super('could-not-read-this-version');
    this.name = 'VersionUnreadableError';
  }
}

function decode(snapshot: string): Y.Snapshot {
  try {
    return Y.decodeSnapshot(fromBase64(snapshot));
  } catch {
    throw new VersionUnreadableError();
  }
}

/**
 * The text `md` of the body as it was at the snapshot. A body that has not yet received everything
 * the snapshot names (its version list arrived before the text itself) would give a partial text
 * that a restore would then write back; it is refused instead.
 */
export function textAtSnapshot(body: Y.Doc, snapshot: string): string {
  const decoded = decode(snapshot);
  const have = Y.decodeStateVector(Y.encodeStateVector(body));
  for (const [client, clock] of decoded.sv) {
    if ((have.get(client) ?? 0) < clock) throw new VersionUnreadableError();
  }
  const past = Y.createDocFromSnapshot(body, decoded);
  try {
    return past.getText('md').toString();
  } finally {
    past.destroy();
  }
}
