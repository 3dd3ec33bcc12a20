// What the spaces settings do beyond one call: connecting a space from a key file, creating a space
// under the local vault, and whether a space is empty enough to be locked in place. Envelope first,
// registry second everywhere: a crash between the two leaves a harmless orphan envelope, never a
// listed space the next start would take for unencrypted.
import { sealSpaceWithVault } from '../core/crypto';
import { ulid } from '../core/ids';
import { adoptSpaceKey, parseSpaceKeyPackage } from './crypto/keyTransfer';
import { localVaultKey } from './crypto/localVault';
import { dropSpaceEnvelope, saveSpaceEnvelope } from './crypto/spaceKeys';
import { tr, type TranslationKey } from './i18n';
import { adoptSpace, listSpaces } from './spaces';
import type { Workspace } from '../core/workspace';

/** The outcome, with a refusal's message in the interface language. */
export type SpaceActionResult = { ok: true; spaceId: string } | { ok: false; message: string };

function failure(error: unknown, fallback: TranslationKey): SpaceActionResult {
  const message = (error as { message?: unknown } | null)?.message;
  return { ok: false, message: typeof message === 'string' && message !== '' ? message : tr(fallback) };
}

function isListed(id: string): boolean {
  return listSpaces().some((space) => space.id === id);
}

/**
 * Connects a space from another device's key file. The list is checked before anything is written:
 * an envelope written over a listed plain space would lock it over plaintext it can never open.
 */
export async function connectSpaceKey(text: string): Promise<SpaceActionResult> {
  const pack = parseSpaceKeyPackage(text);
  if (!pack) return { ok: false, message: tr('this-is-not-a-zeku-key-file') };
  if (isListed(pack.spaceId)) return { ok: false, message: tr('that-space-is-already-here') };
  if (!(await adoptSpaceKey(pack))) return { ok: false, message: tr('a-key-for-this-space-is-already-here') };
  try {
    if (!adoptSpace(pack.spaceId, pack.spaceName)) {
      await dropSpaceEnvelope(pack.spaceId);
      return { ok: false, message: tr('that-space-is-already-here') };
    }
  } catch {
    await dropSpaceEnvelope(pack.spaceId).catch(() => undefined);
    return { ok: false, message: tr('could-not-connect-the-space') };
  }
  return { ok: true, spaceId: pack.spaceId };
}

/** A new space sealed under the open local vault, registered after its envelope is durable. */
export async function createVaultSpace(name: string): Promise<SpaceActionResult> {
  const vaultKey = localVaultKey();
  if (!vaultKey) return { ok: false, message: tr('could-not-create-space') };
  let id = ulid();
  while (isListed(id)) id = ulid();
  let written = false;
  try {
    const sealed = await sealSpaceWithVault(vaultKey);
    await saveSpaceEnvelope(id, sealed.envelope);
    written = true;
    if (!adoptSpace(id, name)) throw new Error('');
    return { ok: true, spaceId: id };
  } catch (error) {
    // An envelope without its row is removed again.
    if (written) await dropSpaceEnvelope(id).catch(() => undefined);
    return failure(error, 'could-not-create-space');
  }
}

/** Read from the data, not from a flag: a flag would be lost at reinstallation. */
export function spaceIsEmpty(workspace: Workspace): boolean {
  return workspace.notes.size === 0 && workspace.tasks.size === 0 && workspace.canvases.size === 0 && workspace.projects.size === 0;
}
