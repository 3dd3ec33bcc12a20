// Space encryption: key envelopes that wrap a space's random master key under a password, a
// recovery phrase or another key; the encrypted payload layout; hidden document names. Pure
// operations over Web Crypto, no state. Raw master-key bytes never pass through script: keys are
// moved between wrappings with wrapKey/unwrapKey only, and every handle handed out is
// non-extractable.
import { createRecoveryPhrase, normalisePhrase } from './words';

export { PHRASE_LENGTH, RECOVERY_WORDS, createRecoveryPhrase, normalisePhrase, unknownPhraseWords } from './words';

export const ITERATIONS = 600_000;
export const IV_BYTES = 12;
export const SALT_BYTES = 16;
export const KEY_BITS = 256;
/** Bytes of a wrapped 256-bit key: 32 of ciphertext and the 16-byte tag. */
export const WRAPPED_KEY_BYTES = 48;
const TAG_BYTES = 16;
/**
 * The most rounds a door read from outside may ask for. Envelopes come from files and other devices;
 * a count far above what this program writes would turn one unlock into hours of derivation, so
 * such a door is refused instead of tried (about 17 times the current count).
 */
export const MAX_ITERATIONS = 10_000_000;

export interface KeyDoor {
  salt: string;
  iterations: number;
  iv: string;
  wrapped: string;
}

export interface KeyEnvelope {
  v: 1;
  password: KeyDoor;
  recovery: KeyDoor;
  nameSalt: string;
}

export interface VaultDoor {
  iv: string;
  wrapped: string;
}

export interface VaultSpaceEnvelope {
  v: 2;
  vault: VaultDoor;
  nameSalt: string;
}

export type SpaceKeyEnvelope = KeyEnvelope | VaultSpaceEnvelope;

export interface SealedSpace {
  envelope: KeyEnvelope;
  recoveryPhrase: string;
  masterKey: CryptoKey;
}

export interface VaultSealedSpace {
  envelope: VaultSpaceEnvelope;
  masterKey: CryptoKey;
}

/** Raised by `sealSpace` for a supplied phrase that does not normalise; the message is the code. */
export class CryptoError extends Error {
  override readonly name = 'CryptoError';

  constructor(readonly code: 'invalid-recovery-phrase') {
    super(code);
  }
}

const PASSWORD_KEY_USES: KeyUsage[] = ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey'];
const VAULT_KEY_USES: KeyUsage[] = ['encrypt', 'decrypt'];
const AES_GCM = { name: 'AES-GCM', length: KEY_BITS } as const;

const subtle = (): SubtleCrypto => globalThis.crypto.subtle;

function randomBytes(length: number): Uint8Array<ArrayBuffer> {
  return globalThis.crypto.getRandomValues(new Uint8Array(length));
}

// ——— base64 (RFC 4648 section 4, padded, no line breaks) ———

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
// Character codes both ways, so that megabytes of backup snapshots are coded in a single pass
// over typed arrays instead of through strings built piece by piece.
const ENCODE = Uint8Array.from(ALPHABET, (char) => char.charCodeAt(0));
const DECODE = new Uint8Array(128);
for (let i = 0; i < ALPHABET.length; i++) DECODE[ALPHABET.charCodeAt(i)] = i;
const PAD = 61;
const ascii = new TextDecoder();

// The engine's own decoder where it has one (current browser engines): a restore decodes tens of
// megabytes twice, and native code does it many times faster than the loop below. Encoding stays
// here: with the engine's encoder the heap while saving a backup peaked about 60 MB higher
// (10,000 notes, 53 MB file), past three times the file.
interface NativeBase64 {
  fromBase64?: (text: string) => Uint8Array<ArrayBuffer>;
}
const nativeFromBase64 = () => (Uint8Array as unknown as NativeBase64).fromBase64;

export function toBase64(bytes: Uint8Array): string {
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let o = 0;
  for (let i = 0; i < bytes.length; i += 3) {
    const rest = bytes.length - i;
    const triple = (bytes[i]! << 16) | ((rest > 1 ? bytes[i + 1]! : 0) << 8) | (rest > 2 ? bytes[i + 2]! : 0);
    out[o++] = ENCODE[(triple >> 18) & 63]!;
    out[o++] = ENCODE[(triple >> 12) & 63]!;
    out[o++] = rest > 1 ? ENCODE[(triple >> 6) & 63]! : PAD;
    out[o++] = rest > 2 ? ENCODE[triple & 63]! : PAD;
  }
  return ascii.decode(out);
}

/** Decodes strict padded base64; anything else (other alphabets, missing padding, spaces) throws. */
export function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  if (typeof text !== 'string' || text.length % 4 !== 0) throw new Error('invalid base64');
  const padding = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
  const length = (text.length / 4) * 3 - padding;
  const native = nativeFromBase64();
  if (native) {
    let bytes: Uint8Array<ArrayBuffer>;
    try {
      bytes = native(text);
    } catch {
      throw new Error('invalid base64');
    }
    // The engine's decoder refuses other characters and misplaced padding but skips white space;
    // white space leaves fewer bytes than the text's length promises.
    if (bytes.length !== length) throw new Error('invalid base64');
    return bytes;
  }
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text)) throw new Error('invalid base64');
  const out = new Uint8Array(length);
  let o = 0;
  for (let i = 0; i < text.length; i += 4) {
    // Padding reads as zero bits: the checks above allow it only at the end.
    const triple =
      (DECODE[text.charCodeAt(i)]! << 18) |
      (DECODE[text.charCodeAt(i + 1)]! << 12) |
      (DECODE[text.charCodeAt(i + 2)]! << 6) |
      DECODE[text.charCodeAt(i + 3)]!;
    if (o < out.length) out[o++] = (triple >> 16) & 255;
    if (o < out.length) out[o++] = (triple >> 8) & 255;
    if (o < out.length) out[o++] = triple & 255;
  }
  return out;
}

/** Base64 that must decode to exactly `length` bytes; otherwise null. */
function readBytes(text: unknown, length: number): Uint8Array<ArrayBuffer> | null {
  if (typeof text !== 'string') return null;
  try {
    const bytes = fromBase64(text);
    return bytes.length === length ? bytes : null;
  } catch {
    return null;
  }
}

// ——— envelopes read from outside ———

function isIterationCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 1 && value <= MAX_ITERATIONS;
}

function isKeyDoor(value: unknown): value is KeyDoor {
  if (!value || typeof value !== 'object') return false;
  const door = value as Record<string, unknown>;
  return (
    readBytes(door.salt, SALT_BYTES) !== null &&
    isIterationCount(door.iterations) &&
    readBytes(door.iv, IV_BYTES) !== null &&
    readBytes(door.wrapped, WRAPPED_KEY_BYTES) !== null
  );
}

function isVaultDoor(value: unknown): value is VaultDoor {
  if (!value || typeof value !== 'object') return false;
  const door = value as Record<string, unknown>;
  return readBytes(door.iv, IV_BYTES) !== null && readBytes(door.wrapped, WRAPPED_KEY_BYTES) !== null;
}

/**
 * Whether a value read from outside (a register, a key file, another device) is a well-formed
 * envelope: every field present with the right lengths and an iteration count that is a positive
 * integer no greater than `MAX_ITERATIONS`. Callers refuse anything else before any derivation.
 */
export function isSpaceKeyEnvelope(value: unknown): value is SpaceKeyEnvelope {
  if (!value || typeof value !== 'object') return false;
  const envelope = value as Record<string, unknown>;
  if (readBytes(envelope.nameSalt, SALT_BYTES) === null) return false;
  if (envelope.v === 1) return isKeyDoor(envelope.password) && isKeyDoor(envelope.recovery);
  if (envelope.v === 2) return isVaultDoor(envelope.vault);
  return false;
}

// ——— doors ———

async function deriveWrappingKey(secret: string, salt: Uint8Array<ArrayBuffer>, iterations: number): Promise<CryptoKey> {
  const material = await subtle().importKey('raw', new TextEncoder().encode(secret.normalize('NFKC')), 'PBKDF2', false, ['deriveKey']);
  return subtle().deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, material, AES_GCM, false, ['wrapKey', 'unwrapKey']);
}

async function wrapUnder(masterKey: CryptoKey, wrappingKey: CryptoKey): Promise<VaultDoor> {
  const iv = randomBytes(IV_BYTES);
  const wrapped = new Uint8Array(await subtle().wrapKey('raw', masterKey, wrappingKey, { name: 'AES-GCM', iv }));
  return { iv: toBase64(iv), wrapped: toBase64(wrapped) };
}

/** Unwraps inside Web Crypto; a failed tag, a foreign key or unreadable bytes give null. */
async function unwrapUnder(door: { iv: unknown; wrapped: unknown }, wrappingKey: CryptoKey, extractable: boolean, uses: KeyUsage[]): Promise<CryptoKey | null> {
  const iv = readBytes(door.iv, IV_BYTES);
  const wrapped = readBytes(door.wrapped, WRAPPED_KEY_BYTES);
  if (!iv || !wrapped) return null;
  try {
    return await subtle().unwrapKey('raw', wrapped, wrappingKey, { name: 'AES-GCM', iv, tagLength: TAG_BYTES * 8 }, AES_GCM, extractable, uses);
  } catch {
    return null;
  }
}

async function wrap(masterKey: CryptoKey, secret: string): Promise<KeyDoor> {
  const salt = randomBytes(SALT_BYTES);
  const wrappingKey = await deriveWrappingKey(secret, salt, ITERATIONS);
  const { iv, wrapped } = await wrapUnder(masterKey, wrappingKey);
  return { salt: toBase64(salt), iterations: ITERATIONS, iv, wrapped };
}

async function unwrap(door: KeyDoor, secret: string, extractable = false): Promise<CryptoKey | null> {
  if (!door || typeof door !== 'object') return null;
  // A count outside the sane range is a refused door, decided before any derivation.
  if (!isIterationCount(door.iterations)) return null;
  // An unreadable salt is a broken envelope, not a wrong password.
  const salt = fromBase64(door.salt);
  const wrappingKey = await deriveWrappingKey(secret, salt, door.iterations);
  return unwrapUnder(door, wrappingKey, extractable, PASSWORD_KEY_USES);
}

/**
 * The same key as a non-extractable handle with the given uses. It travels through a throw-away
 * wrapping key inside Web Crypto, so its bytes are never exported into script.
 */
async function sealed(extractableKey: CryptoKey, uses: KeyUsage[]): Promise<CryptoKey> {
  const transit = await subtle().generateKey(AES_GCM, false, ['wrapKey', 'unwrapKey']);
  const iv = randomBytes(IV_BYTES);
  const wrapped = await subtle().wrapKey('raw', extractableKey, transit, { name: 'AES-GCM', iv });
  return subtle().unwrapKey('raw', wrapped, transit, { name: 'AES-GCM', iv }, AES_GCM, false, uses);
}

function newMasterKey(): Promise<CryptoKey> {
  // Extractable only until it is wrapped; nothing returns this handle.
  return subtle().generateKey(AES_GCM, true, PASSWORD_KEY_USES) as Promise<CryptoKey>;
}

// ——— operations ———

export async function sealSpace(password: string, accountRecoveryPhrase?: string): Promise<SealedSpace> {
  let recoveryPhrase: string;
  if (accountRecoveryPhrase === undefined) recoveryPhrase = createRecoveryPhrase();
  else {
    const normalised = normalisePhrase(accountRecoveryPhrase);
    if (normalised === null) throw new CryptoError('invalid-recovery-phrase');
    recoveryPhrase = normalised;
  }
  const extractable = await newMasterKey();
  const [passwordDoor, recoveryDoor] = await Promise.all([wrap(extractable, password), wrap(extractable, recoveryPhrase)]);
  const envelope: KeyEnvelope = { v: 1, password: passwordDoor, recovery: recoveryDoor, nameSalt: toBase64(randomBytes(SALT_BYTES)) };
  return { envelope, recoveryPhrase, masterKey: await sealed(extractable, PASSWORD_KEY_USES) };
}

export async function sealSpaceWithVault(vaultKey: CryptoKey): Promise<VaultSealedSpace> {
  const extractable = await newMasterKey();
  const envelope: VaultSpaceEnvelope = { v: 2, vault: await wrapUnder(extractable, vaultKey), nameSalt: toBase64(randomBytes(SALT_BYTES)) };
  return { envelope, masterKey: await sealed(extractable, VAULT_KEY_USES) };
}

export function unlockWithPassword(envelope: KeyEnvelope, password: string): Promise<CryptoKey | null> {
  return unwrap(envelope.password, password);
}

export async function unlockWithRecovery(envelope: KeyEnvelope, phrase: string): Promise<CryptoKey | null> {
  const normalised = normalisePhrase(phrase);
  if (normalised === null) return null;
  return unwrap(envelope.recovery, normalised);
}

export function unlockWithVault(envelope: VaultSpaceEnvelope, vaultKey: CryptoKey): Promise<CryptoKey | null> {
  if (!envelope?.vault) return Promise.resolve(null);
  return unwrapUnder(envelope.vault, vaultKey, false, VAULT_KEY_USES);
}

export async function changePassword(envelope: KeyEnvelope, currentPassword: string, nextPassword: string): Promise<KeyEnvelope | null> {
  const opened = await unwrap(envelope.password, currentPassword, true);
  if (!opened) return null;
  return { v: 1, password: await wrap(opened, nextPassword), recovery: envelope.recovery, nameSalt: envelope.nameSalt };
}

export async function resetPasswordWithRecovery(envelope: KeyEnvelope, phrase: string, nextPassword: string): Promise<KeyEnvelope | null> {
  const normalised = normalisePhrase(phrase);
  if (normalised === null) return null;
  const opened = await unwrap(envelope.recovery, normalised, true);
  if (!opened) return null;
  return { v: 1, password: await wrap(opened, nextPassword), recovery: envelope.recovery, nameSalt: envelope.nameSalt };
}

/** Opens a space with its old secret and wraps the same master key under the target vault key. */
export async function rewrapSpaceForVault(
  envelope: SpaceKeyEnvelope,
  opener: string | CryptoKey,
  targetVaultKey: CryptoKey,
): Promise<VaultSpaceEnvelope | null> {
  let opened: CryptoKey | null = null;
  // Only the pairing that fits: a mistyped password must never yield an envelope nobody can open.
  if (envelope.v === 1 && typeof opener === 'string') {
    opened = await unwrap(envelope.password, opener, true);
  } else if (envelope.v === 2 && typeof opener !== 'string' && opener) {
    opened = await unwrapUnder(envelope.vault, opener, true, VAULT_KEY_USES);
  }
  if (!opened) return null;
  return { v: 2, vault: await wrapUnder(opened, targetVaultKey), nameSalt: envelope.nameSalt };
}

// ——— payloads ———

/** nonce ‖ ciphertext ‖ tag, with a fresh nonce drawn here: reuse under one key breaks AES-GCM. */
export async function encryptPayload(key: CryptoKey, plaintext: Uint8Array): Promise<Uint8Array<ArrayBuffer>> {
  const iv = randomBytes(IV_BYTES);
  const sealedBytes = await subtle().encrypt({ name: 'AES-GCM', iv }, key, plaintext as Uint8Array<ArrayBuffer>);
  const out = new Uint8Array(IV_BYTES + sealedBytes.byteLength);
  out.set(iv, 0);
  out.set(new Uint8Array(sealedBytes), IV_BYTES);
  return out;
}

/** The plaintext, or null for anything that is not authentic ciphertext under this key. Never raises. */
export async function decryptPayload(key: CryptoKey, payload: Uint8Array): Promise<Uint8Array<ArrayBuffer> | null> {
  try {
    if (!(payload instanceof Uint8Array) || payload.length <= IV_BYTES) return null;
    const iv = payload.slice(0, IV_BYTES);
    const body = payload.slice(IV_BYTES);
    return new Uint8Array(await subtle().decrypt({ name: 'AES-GCM', iv }, key, body));
  } catch {
    return null;
  }
}

/** SHA-256 of "nameSalt:name" (the salt as its base64 text), as 64 lower-case hex digits. */
export async function hideDocName(nameSalt: string, name: string): Promise<string> {
  const digest = new Uint8Array(await subtle().digest('SHA-256', new TextEncoder().encode(`${nameSalt}:${name}`)));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}
