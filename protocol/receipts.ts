// State receipts: proof that the server accepted these exact bytes of whole document state, so a
// reconnection need not upload them again. Scoped to server, token and document; the token salts
// the digest and is itself never stored.
import type { Clock, DocId } from './messages';

export const RECEIPT_PREFIX = 'zeku:syncReceipt:';

export interface StateReceipt {
  key: string;
  digest: string;
}

function hex(bytes: ArrayBuffer): string {
  return Array.from(new Uint8Array(bytes), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** Null when no digest facility exists: that disables the optimisation, never the upload. */
export async function stateReceipt(url: string, token: string, doc: DocId, update: Uint8Array): Promise<StateReceipt | null> {
  try {
    const scope = new TextEncoder().encode(JSON.stringify([url, token, doc]));
    const key = RECEIPT_PREFIX + hex(await crypto.subtle.digest('SHA-256', scope));
    const joined = new Uint8Array(scope.length + update.length);
    joined.set(scope, 0);
    joined.set(update, scope.length);
    const digest = hex(await crypto.subtle.digest('SHA-256', joined));
    return { key, digest };
  } catch {
    return null;
  }
}

export function wasAccepted(receipt: StateReceipt | null, serverClock: Clock): boolean {
  if (!receipt) return false;
  try {
    const raw = localStorage.getItem(receipt.key);
    if (raw === null) return false;
    const stored: unknown = JSON.parse(raw);
    if (stored === null || typeof stored !== 'object') return false;
    const { digest, clock } = stored as { digest?: unknown; clock?: unknown };
    return digest === receipt.digest && Number.isSafeInteger(clock) && (clock as number) > 0 && (clock as number) <= serverClock;
  } catch {
    return false;
  }
}

/** A failed write costs one conservative resend, never an unsent edit. */
export function rememberAcceptance(receipt: StateReceipt, clock: Clock): void {
  if (!Number.isSafeInteger(clock) || clock <= 0) return;
  try {
    localStorage.setItem(receipt.key, JSON.stringify({ digest: receipt.digest, clock }));
  } catch {
    // ignored: see above
  }
}
