// The vault package: the vault envelope and every space's vault envelope, to set up a second device
// with the same vault. It holds wrapped keys only. Installation is staged first and finished by the
// next start if the program stops half-way, and it never writes over a device that has data.
import { isSpaceKeyEnvelope, type KeyEnvelope, type VaultSpaceEnvelope } from '../../core/crypto';
import { isSpaceIdFromOutside, listSpaces, needsFirstSpaceSetup, replaceSpaces, type Space } from '../spaces';
import { readPackageObject } from './packageText';
import { hasLocalVault, isVaultEnvelope, readLocalVault, writeLocalVault } from './localVault';
import { isVaultSpaceEnvelope, saveSpaceEnvelope, spaceEnvelope } from './spaceKeys';

export const VAULT_PACKAGE_FORMAT = 'zeku-local-vault';
export const VAULT_INSTALL_KEY = 'zeku:vaultInstall';
export const VAULT_PACKAGE_FILE = 'zeku-vault.zekuvault';

export interface VaultPackage {
  format: typeof VAULT_PACKAGE_FORMAT;
  v: 1;
  vault: KeyEnvelope;
  spaces: { space: Space; envelope: VaultSpaceEnvelope }[];
}

/** The package, or null unless a vault exists and every listed space has a vault envelope. */
export function createVaultPackage(): VaultPackage | null {
  const vault = readLocalVault();
  if (!vault) return null;
  const spaces: VaultPackage['spaces'] = [];
  for (const space of listSpaces()) {
    const envelope = spaceEnvelope(space.id);
    if (!isVaultSpaceEnvelope(envelope)) return null;
    spaces.push({ space, envelope });
  }
  return { format: VAULT_PACKAGE_FORMAT, v: 1, vault, spaces };
}

export function vaultPackageText(pack: VaultPackage): string {
  return JSON.stringify(pack, null, 2);
}

function parseItem(value: unknown): VaultPackage['spaces'][number] | null {
  if (!value || typeof value !== 'object') return null;
  const item = value as Record<string, unknown>;
  const space = item.space as Record<string, unknown> | null | undefined;
  if (!space || typeof space !== 'object') return null;
  if (!isSpaceIdFromOutside(space.id) || typeof space.name !== 'string' || typeof space.added !== 'string') return null;
  const envelope = item.envelope;
  if (!isSpaceKeyEnvelope(envelope) || envelope.v !== 2) return null;
  return {
    space: { id: space.id, name: space.name, added: space.added },
    envelope: { v: 2, vault: { iv: envelope.vault.iv, wrapped: envelope.vault.wrapped }, nameSalt: envelope.nameSalt },
  };
}

/** The package with only its known fields, or null for anything incomplete, repeated or out of bounds. */
export function parseVaultPackage(text: string): VaultPackage | null {
  const pack = readPackageObject(text, VAULT_PACKAGE_FORMAT);
  if (!pack) return null;
  if (!isVaultEnvelope(pack.vault)) return null;
  if (!Array.isArray(pack.spaces) || pack.spaces.length === 0) return null;
  const spaces: VaultPackage['spaces'] = [];
  const seen = new Set<string>();
  for (const raw of pack.spaces) {
    const item = parseItem(raw);
    if (!item || seen.has(item.space.id)) return null;
    seen.add(item.space.id);
    spaces.push(item);
  }
  const vault = pack.vault;
  return { format: VAULT_PACKAGE_FORMAT, v: 1, vault: { v: 1, password: vault.password, recovery: vault.recovery, nameSalt: vault.nameSalt }, spaces };
}

/** Installs only on a clean device; the staged copy lets the next start finish an interrupted install. */
export async function installVaultPackage(pack: VaultPackage): Promise<boolean> {
  if (!needsFirstSpaceSetup()) return false;
  if (hasLocalVault() && localStorage.getItem(VAULT_INSTALL_KEY) === null) return false;
  localStorage.setItem(VAULT_INSTALL_KEY, vaultPackageText(pack));
  return completeStagedVaultPackage();
}

/** Run at the start of every start-up: finishes a staged installation, envelopes before the registry. */
export async function completeStagedVaultPackage(): Promise<boolean> {
  const staged = localStorage.getItem(VAULT_INSTALL_KEY);
  if (staged === null) return false;
  const pack = parseVaultPackage(staged);
  if (!pack || !needsFirstSpaceSetup()) return false;
  await writeLocalVault(pack.vault);
  for (const { space, envelope } of pack.spaces) await saveSpaceEnvelope(space.id, envelope);
  replaceSpaces(pack.spaces.map(({ space }) => space));
  localStorage.removeItem(VAULT_INSTALL_KEY);
  return true;
}
