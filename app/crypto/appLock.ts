// The app PIN: four digits that close the screen after inactivity. It encrypts nothing and cannot:
// four digits are guessed at once. Only a salted hash is stored, so reading the disk does not give
// the PIN to type into the live device.
export const APP_PIN_KEY = 'zeku:appPin';
export const APP_LOCK_IDLE_KEY = 'zeku:appLockIdle';
export const APP_PIN_SLOT = 'app-pin';
export const IDLE_CHOICES = [60_000, 120_000, 300_000, 1_800_000] as const;
export const DEFAULT_IDLE_MS = 120_000;

const PIN_PATTERN = /^\d{4}$/;
const listeners = new Set<() => void>();
/** Forgets a PIN kept behind the fingerprint; the biometric glue installs it where it exists. */
let forgetKeptPin: (slot: string) => void = () => undefined;

export function setKeptPinForgetter(forget: (slot: string) => void): void {
  forgetKeptPin = forget;
}

export function isPin(value: string): boolean {
  return PIN_PATTERN.test(value);
}

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function pinHash(salt: string, pin: string): Promise<string> {
  return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(`${salt}:${pin}`))));
}

const SALT_PATTERN = /^[0-9a-f]{16}$/;
const HASH_PATTERN = /^[0-9a-f]{64}$/;

type StoredPin = { kind: 'none' } | { kind: 'unreadable' } | { kind: 'set'; salt: string; hash: string };

/** A hash of another shape could never match: such an entry is as unreadable as broken JSON. */
function storedPin(): StoredPin {
  let raw: string | null;
  try {
    raw = localStorage.getItem(APP_PIN_KEY);
  } catch {
    return { kind: 'none' };
  }
  if (raw === null) return { kind: 'none' };
  try {
    const value = JSON.parse(raw) as { salt?: unknown; hash?: unknown } | null;
    if (value && typeof value.salt === 'string' && typeof value.hash === 'string' && SALT_PATTERN.test(value.salt) && HASH_PATTERN.test(value.hash)) {
      return { kind: 'set', salt: value.salt, hash: value.hash };
    }
  } catch {
    // Broken JSON: unreadable, as below.
  }
  return { kind: 'unreadable' };
}

let unreadableReported = false;

let version = 0;

/** Changes whenever the PIN or the time-out changes: the watcher restarts its count on it. */
export function appLockVersion(): number {
  return version;
}

function tell(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

/**
 * Only a PIN that can be checked counts as set. An unreadable entry would lock the screen for good,
 * since nothing could ever match it; the lock is a convenience and the space password guards the
 * data, so such an entry means no lock.
 */
export function appPinSet(): boolean {
  return storedPin().kind === 'set';
}

/**
 * Removes a stored PIN that cannot be read, so that the settings offer a new one; true the first
 * time in a run that one was found, which is when the person is told that the lock is off.
 */
export function discardUnreadablePin(): boolean {
  if (storedPin().kind !== 'unreadable') return false;
  try {
    localStorage.removeItem(APP_PIN_KEY);
  } catch {
    // Left in place it still reads as no PIN.
  }
  forgetKeptPin(APP_PIN_SLOT);
  tell();
  if (unreadableReported) return false;
  unreadableReported = true;
  return true;
}

export async function setAppPin(pin: string): Promise<boolean> {
  if (!isPin(pin)) return false;
  const salt = hex(crypto.getRandomValues(new Uint8Array(8)));
  localStorage.setItem(APP_PIN_KEY, JSON.stringify({ salt, hash: await pinHash(salt, pin) }));
  forgetKeptPin(APP_PIN_SLOT);
  tell();
  return true;
}

export function clearAppPin(): void {
  localStorage.removeItem(APP_PIN_KEY);
  forgetKeptPin(APP_PIN_SLOT);
  tell();
}

/** With no PIN set the answer is no: a lock reached after the PIN was removed opens with nothing. */
export async function appPinMatches(pin: string): Promise<boolean> {
  const stored = storedPin();
  if (stored.kind !== 'set' || !isPin(pin)) return false;
  return (await pinHash(stored.salt, pin)) === stored.hash;
}

export function idleTimeout(): number {
  try {
    const value = Number(localStorage.getItem(APP_LOCK_IDLE_KEY));
    return (IDLE_CHOICES as readonly number[]).includes(value) ? value : DEFAULT_IDLE_MS;
  } catch {
    return DEFAULT_IDLE_MS;
  }
}

export function setIdleTimeout(ms: number): void {
  try {
    localStorage.setItem(APP_LOCK_IDLE_KEY, String(ms));
  } catch {
    // A failed write of a preference is ignored.
  }
  tell();
}

export function subscribeAppLock(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
