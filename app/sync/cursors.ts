// Catch-up cursors of one server-and-token pair: one JSON object (document name → clock) under a
// key made from two 32-bit hashes of the pair, so the token itself is never written. Losing them
// costs a full catch-up, never data.
import type { Clock } from '../../protocol/messages';
import { RECEIPT_PREFIX } from '../../protocol/receipts';

export const CLOCKS_PREFIX = 'zeku:syncClocks:v2:';

function hash(text: string, seed: number, prime: number): string {
  let h = seed >>> 0;
  for (let i = 0; i < text.length; i += 1) h = Math.imul(h ^ text.charCodeAt(i), prime) >>> 0;
  return h.toString(16).padStart(8, '0');
}

export function syncClockStorageKey(url: string, token: string): string {
  const text = `${url}\u0000${token}`;
  return CLOCKS_PREFIX + hash(text, 0x811c9dc5, 0x01000193) + hash(text, 0x9e3779b9, 0x85ebca6b);
}

export function readClocks(key: string): Record<string, Clock> {
  try {
    const raw = localStorage.getItem(key);
    const value: unknown = raw === null ? null : JSON.parse(raw);
    if (value === null || typeof value !== 'object' || Array.isArray(value)) return {};
    const clocks: Record<string, Clock> = {};
    for (const [name, clock] of Object.entries(value as Record<string, unknown>)) {
      if (typeof clock === 'number' && Number.isSafeInteger(clock) && clock >= 0) clocks[name] = clock;
    }
    return clocks;
  } catch {
    return {};
  }
}

/** A failed write (a full quota) is ignored: only the cursor is lost. */
export function writeClocks(key: string, clocks: Readonly<Record<string, Clock>>): void {
  try {
    localStorage.setItem(key, JSON.stringify(clocks));
  } catch {
    // ignored, see above
  }
}

/** Where the names of documents edited offline are kept, per server and token like the cursors. */
export function unsentStorageKey(clockKey: string): string {
  return `zeku:syncUnsent:${clockKey.slice(CLOCKS_PREFIX.length)}`;
}

export function readUnsent(key: string): Set<string> {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(key) ?? '[]');
    return new Set(Array.isArray(value) ? value.filter((name): name is string => typeof name === 'string') : []);
  } catch {
    return new Set();
  }
}

/** A failed write is ignored: the edit is stored locally and goes out when its note is next opened. */
export function writeUnsent(key: string, names: ReadonlySet<string>): void {
  try {
    if (names.size === 0) localStorage.removeItem(key);
    else localStorage.setItem(key, JSON.stringify([...names]));
  } catch {
    // ignored, see above
  }
}

function storedKeys(): string[] {
  const keys: string[] = [];
  try {
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key !== null) keys.push(key);
    }
  } catch {
    // nothing readable, nothing to forget
  }
  return keys;
}

/**
 * Forgets the cursors of the documents named by `forget` under every server, and every state
 * receipt. Receipts are keyed by a hash that names no document, so all go: the cost is one resend
 * of each whole state, while a kept receipt could certify state the wiped databases no longer hold.
 */
export function forgetSyncPositions(forget: (name: string) => boolean): void {
  for (const key of storedKeys()) {
    if (key.startsWith(RECEIPT_PREFIX)) {
      try {
        localStorage.removeItem(key);
      } catch {
        // ignored: the next connection resends anyway once the cursor is gone
      }
    } else if (key.startsWith(CLOCKS_PREFIX)) {
      const clocks = readClocks(key);
      const kept = Object.fromEntries(Object.entries(clocks).filter(([name]) => !forget(name)));
      if (Object.keys(kept).length !== Object.keys(clocks).length) writeClocks(key, kept);
    }
  }
}
