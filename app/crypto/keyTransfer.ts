// The key file of one password-protected space: it carries the space's envelope to a second device.
// Neither the password nor the phrase derives the key by itself; without the file another device
// would make a different space with different hidden document names.
import { isSpaceKeyEnvelope, type KeyEnvelope } from '../../core/crypto';
import { isSpaceIdFromOutside } from '../spaces';
import { readPackageObject } from './packageText';
import { isPasswordSpaceEnvelope, isSpaceLocked, saveSpaceEnvelope, spaceEnvelope } from './spaceKeys';

export const SPACE_KEY_FORMAT = 'zeku-space-key';

export interface SpaceKeyPackage {
  format: typeof SPACE_KEY_FORMAT;
  v: 1;
  spaceId: string;
  spaceName: string;
  envelope: KeyEnvelope;
}

/** The file's text, or null unless the space has a password (version 1) envelope here. */
export function createSpaceKeyPackage(spaceId: string, spaceName: string): string | null {
  const envelope = spaceEnvelope(spaceId);
  if (!isPasswordSpaceEnvelope(envelope)) return null;
  const pack: SpaceKeyPackage = { format: SPACE_KEY_FORMAT, v: 1, spaceId, spaceName, envelope };
  return JSON.stringify(pack, null, 2);
}

/**
 * Every field is checked: half an envelope would make a space that never opens, and its owner would
 * believe the password forgotten. The envelope is bounded like every other (iteration count, field
 * sizes) and the identifier must be one a space can have.
 */
export function parseSpaceKeyPackage(text: string): SpaceKeyPackage | null {
  const pack = readPackageObject(text, SPACE_KEY_FORMAT);
  if (!pack) return null;
  if (!isSpaceIdFromOutside(pack.spaceId) || typeof pack.spaceName !== 'string') return null;
  const envelope = pack.envelope;
  if (!isSpaceKeyEnvelope(envelope) || envelope.v !== 1) return null;
  return {
    format: SPACE_KEY_FORMAT,
    v: 1,
    spaceId: pack.spaceId,
    spaceName: pack.spaceName,
    envelope: { v: 1, password: envelope.password, recovery: envelope.recovery, nameSalt: envelope.nameSalt },
  };
}

/** Stores the package's envelope unless the space already has one here (its own working key). */
export async function adoptSpaceKey(pack: SpaceKeyPackage): Promise<boolean> {
  if (isSpaceLocked(pack.spaceId)) return false;
  await saveSpaceEnvelope(pack.spaceId, pack.envelope);
  return true;
}
