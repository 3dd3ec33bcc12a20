import { randomBytes } from 'node:crypto';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { MAX_ITERATIONS, type KeyEnvelope, type VaultSpaceEnvelope } from '../../core/crypto';
import { installLocalStorage } from '../testing/localStorage';

type SpaceKeys = typeof import('./spaceKeys');
const b64 = (length: number) => randomBytes(length).toString('base64');
const door = () => ({ salt: b64(16), iterations: 600_000, iv: b64(12), wrapped: b64(48) });
const password: KeyEnvelope = { v: 1, password: door(), recovery: door(), nameSalt: b64(16) };
const vault: VaultSpaceEnvelope = { v: 2, vault: { iv: b64(12), wrapped: b64(48) }, nameSalt: b64(16) };

let keys: SpaceKeys;
beforeEach(async () => {
  installLocalStorage();
  vi.resetModules();
  keys = await import('./spaceKeys');
});

describe('the register', () => {
  test('holds one entry per space in zeku:spaceKeys; a space is locked exactly when it has one', () => {
    expect(keys.isSpaceLocked('default')).toBe(false);
    keys.writeSpaceEnvelope('default', password);
    keys.writeSpaceEnvelope('01HZY3K8J2Q4V5W6X7Y8Z9A0BC', vault);
    expect(JSON.parse(localStorage.getItem('zeku:spaceKeys')!)).toEqual({ default: password, '01HZY3K8J2Q4V5W6X7Y8Z9A0BC': vault });
    expect(keys.spaceEnvelope('default')).toEqual(password);
    expect(keys.isPasswordSpaceEnvelope(keys.spaceEnvelope('default'))).toBe(true);
    expect(keys.isVaultSpaceEnvelope(keys.spaceEnvelope('01HZY3K8J2Q4V5W6X7Y8Z9A0BC'))).toBe(true);
    keys.removeSpaceEnvelope('default');
    expect(keys.isSpaceLocked('default')).toBe(false);
    expect(keys.spaceEnvelope('default')).toBeNull();
    expect(keys.isSpaceLocked('01HZY3K8J2Q4V5W6X7Y8Z9A0BC')).toBe(true);
  });

  test.each([['missing', null], ['unparsable', '{not json'], ['an array', '[1]'], ['a string', '"x"']])('a register that is %s reads as empty', (_, raw) => {
    if (raw !== null) localStorage.setItem('zeku:spaceKeys', raw);
    expect(keys.spaceEnvelope('default')).toBeNull();
    expect(keys.isSpaceLocked('default')).toBe(false);
    keys.writeSpaceEnvelope('default', vault);
    expect(keys.spaceEnvelope('default')).toEqual(vault);
  });

  test.each([
    ['an iteration count beyond the bound', { ...password, password: { ...door(), iterations: MAX_ITERATIONS + 1 } }],
    ['a damaged entry', { v: 1, password: 'x' }],
  ])('an entry with %s is not handed out, yet the space stays locked', (_, entry) => {
    localStorage.setItem('zeku:spaceKeys', JSON.stringify({ default: entry }));
    expect(keys.spaceEnvelope('default')).toBeNull();
    expect(keys.isSpaceLocked('default')).toBe(true);
  });
});

test('opened keys live in memory only, and die with the program', async () => {
  const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  expect(keys.spaceKey('default')).toBeNull();
  keys.rememberKey('default', key);
  expect(keys.spaceKey('default')).toBe(key);
  expect(localStorage.length).toBe(0);
  vi.resetModules();
  const restarted: SpaceKeys = await import('./spaceKeys');
  expect(restarted.spaceKey('default')).toBeNull();
});
