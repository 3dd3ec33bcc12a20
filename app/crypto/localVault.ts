// The local vault: one password envelope whose master key, the vault key, wraps every space's own
// key. Unlocking it opens the active space; a second space never brings a second password.
import {
  changePassword,
  isSpaceKeyEnvelope,
  resetPasswordWithRecovery,
  unlockWithPassword,
  unlockWithRecovery,
  unlockWithVault,
  type KeyEnvelope,
} from '../../core/crypto';
import { dropEnvelopeCopy, saveEnvelopeCopy } from './envelopeCopies';
import { isVaultSpaceEnvelope, rememberKey, spaceEnvelope } from './spaceKeys';

export const LOCAL_VAULT_KEY = 'zeku:localVault';
const COPY_KEY = 'vault';

let vaultKey: CryptoKey | null = null;

/** Whether a value is a whole password envelope with both doors, bounded like every envelope. */
export function isVaultEnvelope(value: unknown): value is KeyEnvelope {
  return isSpaceKeyEnvelope(value) && value.v === 1;
}

export function readLocalVault(): KeyEnvelope | null {
  try {
    const raw = localStorage.getItem(LOCAL_VAULT_KEY);
    if (raw === null) return null;
    const value: unknown = JSON.parse(raw);
    return isVaultEnvelope(value) ? value : null;
  } catch {
    return null;
  }
}

/** Stores the vault envelope durably: the IndexedDB copy commits before local storage is written. */
export async function writeLocalVault(envelope: KeyEnvelope): Promise<void> {
  const text = JSON.stringify(envelope);
  await saveEnvelopeCopy(COPY_KEY, text);
  localStorage.setItem(LOCAL_VAULT_KEY, text);
}

export async function removeLocalVault(): Promise<void> {
  await dropEnvelopeCopy(COPY_KEY);
  localStorage.removeItem(LOCAL_VAULT_KEY);
}

/** Puts the vault envelope back from its copy when local storage lost it. */
export function restoreVaultEnvelope(copies: ReadonlyMap<string, string>): void {
  const copy = copies.get(COPY_KEY);
  if (copy === undefined || localStorage.getItem(LOCAL_VAULT_KEY) !== null) return;
  localStorage.setItem(LOCAL_VAULT_KEY, copy);
}

export function hasLocalVault(): boolean {
  return readLocalVault() !== null;
}

export function rememberVaultKey(key: CryptoKey): void {
  vaultKey = key;
}

export function localVaultKey(): CryptoKey | null {
  return vaultKey;
}

async function openSpace(opened: CryptoKey | null, spaceId: string): Promise<boolean> {
  if (!opened) return false;
  const envelope = spaceEnvelope(spaceId);
  if (!isVaultSpaceEnvelope(envelope)) return false;
  const key = await unlockWithVault(envelope, opened);
  if (!key) return false;
  rememberVaultKey(opened);
  rememberKey(spaceId, key);
  return true;
}

/**
 * The key of a space sealed under the vault, opened with the vault key already in memory and handed
 * to the caller alone: nothing is remembered, so the space stays locked for the rest of the run.
 * Null without the vault key or for a space that is not sealed under the vault.
 */
export async function openVaultSpaceKey(spaceId: string): Promise<CryptoKey | null> {
  const envelope = spaceEnvelope(spaceId);
  if (!vaultKey || !isVaultSpaceEnvelope(envelope)) return null;
  return unlockWithVault(envelope, vaultKey);
}

/** True when the vault and the given space opened; only that space's key is opened. */
export async function unlockLocalVaultWithPassword(password: string, spaceId: string): Promise<boolean> {
  const vault = readLocalVault();
  if (!vault) return false;
  return openSpace(await unlockWithPassword(vault, password), spaceId);
}

export async function unlockLocalVaultWithRecovery(phrase: string, spaceId: string): Promise<boolean> {
  const vault = readLocalVault();
  if (!vault) return false;
  return openSpace(await unlockWithRecovery(vault, phrase), spaceId);
}

/** Rewraps the vault key only: the spaces' envelopes stay as they are. */
async function rewrapVault(rewrap: (vault: KeyEnvelope) => Promise<KeyEnvelope | null>): Promise<boolean> {
  const vault = readLocalVault();
  const changed = vault ? await rewrap(vault) : null;
  if (!changed) return false;
  await writeLocalVault(changed);
  return true;
}

export function changeLocalVaultPassword(current: string, next: string): Promise<boolean> {
  return rewrapVault((vault) => changePassword(vault, current, next));
}

export function resetLocalVaultPassword(phrase: string, next: string): Promise<boolean> {
  return rewrapVault((vault) => resetPasswordWithRecovery(vault, phrase, next));
}
