// The device's register of key envelopes, one localStorage entry beside the spaces registry, and
// the table of opened space keys. A space is locked exactly when it has an entry; the register lives
// outside the space's data so that telling whether a store is encrypted never needs the store.
// Opened keys live only in this window's memory: a key on disk beside the ciphertext would make the
// password protect nothing.
import { isSpaceKeyEnvelope, type KeyEnvelope, type SpaceKeyEnvelope, type VaultSpaceEnvelope } from '../../core/crypto';
import { dropEnvelopeCopy, saveEnvelopeCopy } from './envelopeCopies';

export const SPACE_KEYS_STORAGE_KEY = 'zeku:spaceKeys';

const openedKeys = new Map<string, CryptoKey>();

/** The whole register; missing, unparsable or not an object reads as empty. */
function readRegister(): Record<string, unknown> {
  try {
    const raw = localStorage.getItem(SPACE_KEYS_STORAGE_KEY);
    if (raw === null) return {};
    const parsed: unknown = JSON.parse(raw);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/**
 * The space's envelope, or null when it has none. An entry that is not a well-formed envelope (a
 * damaged register, an iteration count out of range) is not handed out; the space still counts as
 * locked through `isSpaceLocked`, so nothing plain is ever written over it.
 */
export function spaceEnvelope(spaceId: string): SpaceKeyEnvelope | null {
  const register = readRegister();
  if (!Object.hasOwn(register, spaceId)) return null;
  const entry = register[spaceId];
  return isSpaceKeyEnvelope(entry) ? entry : null;
}

export function isPasswordSpaceEnvelope(envelope: SpaceKeyEnvelope | null | undefined): envelope is KeyEnvelope {
  return envelope?.v === 1;
}

export function isVaultSpaceEnvelope(envelope: SpaceKeyEnvelope | null | undefined): envelope is VaultSpaceEnvelope {
  return envelope?.v === 2;
}

/** Whether the space has an entry at all, readable or not: an unreadable one still guards ciphertext. */
export function isSpaceLocked(spaceId: string): boolean {
  return Object.hasOwn(readRegister(), spaceId);
}

/** Reads the register, sets the entry and writes the whole object back; a failed write raises. */
export function writeSpaceEnvelope(spaceId: string, envelope: SpaceKeyEnvelope): void {
  const register = readRegister();
  register[spaceId] = envelope;
  localStorage.setItem(SPACE_KEYS_STORAGE_KEY, JSON.stringify(register));
}

/**
 * Deletes the entry. Only after the space's data were rewritten unencrypted or deleted: the entry
 * is all that tells an encrypted store from a plain one.
 */
export function removeSpaceEnvelope(spaceId: string): void {
  const register = readRegister();
  if (!Object.hasOwn(register, spaceId)) return;
  delete register[spaceId];
  localStorage.setItem(SPACE_KEYS_STORAGE_KEY, JSON.stringify(register));
}

const COPY_PREFIX = 'space:';

/**
 * Writes the envelope durably: the IndexedDB copy commits first, then the register. Every path that
 * writes encrypted data afterwards uses this, never the register alone.
 */
export async function saveSpaceEnvelope(spaceId: string, envelope: SpaceKeyEnvelope): Promise<void> {
  await saveEnvelopeCopy(COPY_PREFIX + spaceId, JSON.stringify(envelope));
  writeSpaceEnvelope(spaceId, envelope);
}

/** Removes the copy before the register entry, so that a crash between them cannot bring it back. */
export async function dropSpaceEnvelope(spaceId: string): Promise<void> {
  await dropEnvelopeCopy(COPY_PREFIX + spaceId);
  removeSpaceEnvelope(spaceId);
}

/** Puts back every envelope the register lost (local storage written late, then a crash). */
export function restoreSpaceEnvelopes(copies: ReadonlyMap<string, string>): void {
  const register = readRegister();
  let changed = false;
  for (const [key, text] of copies) {
    if (!key.startsWith(COPY_PREFIX)) continue;
    const spaceId = key.slice(COPY_PREFIX.length);
    if (Object.hasOwn(register, spaceId)) continue;
    try {
      register[spaceId] = JSON.parse(text) as unknown;
      changed = true;
    } catch {
      // An unreadable copy helps nobody; the register stays as it is.
    }
  }
  if (changed) localStorage.setItem(SPACE_KEYS_STORAGE_KEY, JSON.stringify(register));
}

/** Keeps an opened key in memory until the program ends. */
export function rememberKey(spaceId: string, key: CryptoKey): void {
  openedKeys.set(spaceId, key);
}

export function spaceKey(spaceId: string): CryptoKey | null {
  return openedKeys.get(spaceId) ?? null;
}
