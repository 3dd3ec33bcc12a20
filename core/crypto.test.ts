// Layouts are checked against node:crypto, an implementation independent of the one under test:
// doors are opened and built with its PBKDF2 and AES-GCM, payloads decrypted and made with it.
import { createCipheriv, createDecipheriv, createHash, pbkdf2Sync, randomBytes } from 'node:crypto';
import { describe, expect, test } from 'vitest';
import {
  changePassword,
  CryptoError,
  decryptPayload,
  encryptPayload,
  fromBase64,
  hideDocName,
  isSpaceKeyEnvelope,
  ITERATIONS,
  MAX_ITERATIONS,
  resetPasswordWithRecovery,
  rewrapSpaceForVault,
  sealSpace,
  sealSpaceWithVault,
  toBase64,
  unlockWithPassword,
  unlockWithRecovery,
  unlockWithVault,
  type KeyDoor,
  type KeyEnvelope,
  type VaultDoor,
} from './crypto';
import { normalisePhrase } from './words';

const PHRASE = 'able acid acre aged also arch area army atom aunt away baby';
const PASSWORD = 'correct horse battery staple';
const FAST = 1_000;

const b64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');

function nodeSeal(key: Uint8Array, iv: Uint8Array, plain: Uint8Array): Buffer {
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  return Buffer.concat([cipher.update(plain), cipher.final(), cipher.getAuthTag()]);
}

function nodeOpen(key: Uint8Array, iv: Uint8Array, sealed: Uint8Array): Buffer {
  const decipher = createDecipheriv('aes-256-gcm', key, iv);
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]);
}

function nodeDerive(secret: string, door: KeyDoor): Buffer {
  return pbkdf2Sync(Buffer.from(secret.normalize('NFKC'), 'utf8'), Buffer.from(door.salt, 'base64'), door.iterations, 32, 'sha256');
}

/** The master key's bytes, taken out of a door by node:crypto alone. */
function nodeOpenDoor(secret: string, door: KeyDoor): Buffer {
  return nodeOpen(nodeDerive(secret, door), Buffer.from(door.iv, 'base64'), Buffer.from(door.wrapped, 'base64'));
}

function nodeDoor(master: Uint8Array, secret: string, iterations: number): KeyDoor {
  const salt = randomBytes(16);
  const iv = randomBytes(12);
  const wrapping = pbkdf2Sync(Buffer.from(secret.normalize('NFKC'), 'utf8'), salt, iterations, 32, 'sha256');
  return { salt: b64(salt), iterations, iv: b64(iv), wrapped: b64(nodeSeal(wrapping, iv, master)) };
}

/** An envelope made entirely by node:crypto around known master-key bytes, with a cheap count. */
function nodeEnvelope(master: Uint8Array, iterations = FAST): KeyEnvelope {
  return { v: 1, password: nodeDoor(master, PASSWORD, iterations), recovery: nodeDoor(master, PHRASE, iterations), nameSalt: b64(randomBytes(16)) };
}

/** Decrypts one of our payloads with node:crypto and the known key bytes. */
function nodeOpenPayload(master: Uint8Array, payload: Uint8Array): Buffer {
  return nodeOpen(master, payload.subarray(0, 12), payload.subarray(12));
}

function nodePayload(master: Uint8Array, plain: Uint8Array): Uint8Array {
  const iv = randomBytes(12);
  return new Uint8Array(Buffer.concat([iv, nodeSeal(master, iv, plain)]));
}

const text = (value: string) => new TextEncoder().encode(value);

async function importedVaultKey(bytes: Uint8Array): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', bytes as Uint8Array<ArrayBuffer>, 'AES-GCM', false, ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey']);
}

async function expectSealedKey(key: CryptoKey, uses: string[]) {
  expect(key.extractable).toBe(false);
  expect([...key.usages].sort()).toEqual([...uses].sort());
  expect(key.algorithm).toMatchObject({ name: 'AES-GCM', length: 256 });
  // Refused as not extractable (Node names the standard InvalidAccessError "InvalidAccessException").
  expect(['InvalidAccessError', 'InvalidAccessException']).toContain(await crypto.subtle.exportKey('raw', key).then(() => 'exported', (error: DOMException) => error.name));
}

function timed<T>(work: () => Promise<T>): Promise<{ value: T; ms: number }> {
  const start = performance.now();
  return work().then((value) => ({ value, ms: performance.now() - start }));
}

describe('sealSpace', () => {
  test('writes two doors and a name salt whose bytes node:crypto reads back to one master key', async () => {
    const sealed = await sealSpace(PASSWORD);
    const { envelope } = sealed;
    expect(Object.keys(envelope)).toEqual(['v', 'password', 'recovery', 'nameSalt']);
    expect(envelope.v).toBe(1);
    for (const door of [envelope.password, envelope.recovery]) {
      expect(Object.keys(door)).toEqual(['salt', 'iterations', 'iv', 'wrapped']);
      expect(door.iterations).toBe(ITERATIONS);
      expect([door.salt.length, door.iv.length, door.wrapped.length]).toEqual([24, 16, 64]);
      expect([fromBase64(door.salt).length, fromBase64(door.iv).length, fromBase64(door.wrapped).length]).toEqual([16, 12, 48]);
    }
    expect(fromBase64(envelope.nameSalt)).toHaveLength(16);
    expect(envelope.password.salt).not.toBe(envelope.recovery.salt);
    expect(envelope.password.iv).not.toBe(envelope.recovery.iv);
    expect(normalisePhrase(sealed.recoveryPhrase)).toBe(sealed.recoveryPhrase);

    const master = nodeOpenDoor(PASSWORD, envelope.password);
    expect(master).toHaveLength(32);
    expect(nodeOpenDoor(sealed.recoveryPhrase, envelope.recovery)).toEqual(master);

    await expectSealedKey(sealed.masterKey, ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey']);
    const plain = text('the note text');
    const payload = await encryptPayload(sealed.masterKey, plain);
    expect(nodeOpenPayload(master, payload).toString()).toBe('the note text');
  });

  test.each([
    ['in capitals with line breaks', PHRASE.toUpperCase().replace(/ /g, '\n'), PHRASE],
    ['with en dashes', PHRASE.replace(/ /g, '\u2013'), PHRASE],
  ])('takes a supplied phrase %s and keeps it normalised', async (_, typed, canonical) => {
    const sealed = await sealSpace(PASSWORD, typed);
    expect(sealed.recoveryPhrase).toBe(canonical);
    expect(nodeOpenDoor(canonical, sealed.envelope.recovery)).toEqual(nodeOpenDoor(PASSWORD, sealed.envelope.password));
  });

  test.each([['eleven words', PHRASE.split(' ').slice(1).join(' ')], ['a misspelt word', PHRASE.replace('atom', 'atum')]])(
    'refuses a supplied phrase with %s',
    async (_, typed) => {
      const error = await sealSpace(PASSWORD, typed).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CryptoError);
      expect((error as CryptoError).code).toBe('invalid-recovery-phrase');
    },
  );
});

describe('opening an envelope made by node:crypto', () => {
  const master = randomBytes(32);
  const envelope = nodeEnvelope(master);

  test('the right password gives a sealed key that reads and writes payloads node:crypto agrees with', async () => {
    const key = await unlockWithPassword(envelope, PASSWORD);
    expect(key).not.toBeNull();
    await expectSealedKey(key!, ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey']);
    expect(new TextDecoder().decode((await decryptPayload(key!, nodePayload(master, text('from node'))))!)).toBe('from node');
    expect(nodeOpenPayload(master, await encryptPayload(key!, text('to node'))).toString()).toBe('to node');
  });

  test.each([
    ['a wrong password', (e: KeyEnvelope) => unlockWithPassword(e, 'correct horse battery stapl')],
    ['the phrase at the password door', (e: KeyEnvelope) => unlockWithPassword(e, PHRASE)],
    ['a wrong phrase', (e: KeyEnvelope) => unlockWithRecovery(e, PHRASE.replace('baby', 'back'))],
    ['eleven words', (e: KeyEnvelope) => unlockWithRecovery(e, PHRASE.split(' ').slice(0, 11).join(' '))],
    ['thirteen words', (e: KeyEnvelope) => unlockWithRecovery(e, `${PHRASE} lock`)],
    ['a misspelt word', (e: KeyEnvelope) => unlockWithRecovery(e, PHRASE.replace('army', 'armi'))],
  ])('%s is a negative result', async (_, open) => {
    await expect(open(envelope)).resolves.toBeNull();
  });

  test.each([
    ['typed in capitals', PHRASE.toUpperCase()],
    ['with line breaks', PHRASE.replace(/ /g, '\n')],
    ['with double spaces', PHRASE.replace(/ /g, '  ')],
    ['with hyphens', PHRASE.replace(/ /g, '-')],
    ['with en and em dashes', PHRASE.replace(/ /g, (_, i: number) => (i % 2 ? '\u2013' : '\u2014'))],
  ])('a phrase %s opens the recovery door', async (_, typed) => {
    const key = await unlockWithRecovery(envelope, typed);
    await expectSealedKey(key!, ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey']);
    expect((await decryptPayload(key!, nodePayload(master, text('x'))))?.length).toBe(1);
  });

  test('a phrase that does not normalise is refused before any derivation', async () => {
    // A door this costly would take seconds to derive; the refusal takes none of that.
    const slow = { ...envelope, recovery: { ...envelope.recovery, iterations: MAX_ITERATIONS } };
    const { value, ms } = await timed(() => unlockWithRecovery(slow, PHRASE.replace('army', 'armi')));
    expect(value).toBeNull();
    expect(ms).toBeLessThan(100);
  });

  // The door is made from the normalised form; the password is typed in another, equivalent one,
  // so only normalising what was typed can open it.
  test.each([
    ['a ligature and full-width digits', 'file123-secret', 'ﬁle１２３-secret'],
    ['a decomposed accent', 'caf\u00e9-au-lait-secret', 'cafe\u0301-au-lait-secret'],
    ['a superscript and a compatibility space', 'x2 squared-secret', 'x\u00b2\u00a0squared-secret'],
  ])('a password typed with %s opens the door sealed under its NFKC form', async (_, sealed, typed) => {
    expect(typed).not.toBe(sealed);
    expect(typed.normalize('NFKC')).toBe(sealed);
    const door = nodeEnvelope(master);
    door.password = nodeDoor(master, sealed, FAST);
    expect(await unlockWithPassword(door, typed)).not.toBeNull();
    expect(await unlockWithPassword(door, sealed)).not.toBeNull();
  });

  test.each([
    ['iv of another length', { iv: b64(randomBytes(16)) }],
    ['iv not base64', { iv: '!!!!!!!!!!!!!!!!' }],
    ['wrapped cut short', { wrapped: b64(randomBytes(32)) }],
    ['wrapped with one flipped bit', { wrapped: b64(Buffer.from(envelope.password.wrapped, 'base64').map((b, i) => (i === 40 ? b ^ 1 : b))) }],
  ])('an unreadable door (%s) reads as a wrong secret', async (_, change) => {
    await expect(unlockWithPassword({ ...envelope, password: { ...envelope.password, ...change } }, PASSWORD)).resolves.toBeNull();
  });

  test('a salt that is not base64 is a broken envelope: an error, not a wrong password', async () => {
    await expect(unlockWithPassword({ ...envelope, password: { ...envelope.password, salt: 'not base64!' } }, PASSWORD)).rejects.toThrow('invalid base64');
  });
});

describe('iteration counts from outside', () => {
  const envelope = nodeEnvelope(randomBytes(32));
  test.each([
    ['zero', 0],
    ['negative', -600_000],
    ['fractional', 600_000.5],
    ['not a number', Number.NaN],
    ['infinite', Number.POSITIVE_INFINITY],
    ['a string', '600000'],
    ['absent', undefined],
    ['far beyond the bound', 2 ** 40],
    ['one past the bound', MAX_ITERATIONS + 1],
  ])('%s: the envelope is refused, without an exception or a long derivation', async (_, iterations) => {
    const bad = { ...envelope, password: { ...envelope.password, iterations } } as unknown as KeyEnvelope;
    expect(isSpaceKeyEnvelope(bad)).toBe(false);
    const { value, ms } = await timed(() => unlockWithPassword(bad, PASSWORD));
    expect(value).toBeNull();
    expect(ms).toBeLessThan(100);
  });

  test('the bound itself and the counts written now are accepted', () => {
    expect(isSpaceKeyEnvelope({ ...envelope, password: { ...envelope.password, iterations: MAX_ITERATIONS } })).toBe(true);
    expect(isSpaceKeyEnvelope({ ...envelope, recovery: { ...envelope.recovery, iterations: ITERATIONS } })).toBe(true);
  });

  test.each([
    ['no version', { password: envelope.password, recovery: envelope.recovery, nameSalt: envelope.nameSalt }],
    ['version 3', { ...envelope, v: 3 }],
    ['a short name salt', { ...envelope, nameSalt: b64(randomBytes(8)) }],
    ['a version 2 without its door', { v: 2, nameSalt: envelope.nameSalt }],
    ['not an object', 'envelope'],
  ])('a malformed envelope (%s) is refused', (_, value) => {
    expect(isSpaceKeyEnvelope(value)).toBe(false);
  });
});

describe('changing and resetting the password', () => {
  test('changePassword: the old password fails, the new one works, the recovery door and name salt are untouched', async () => {
    const master = randomBytes(32);
    const envelope = nodeEnvelope(master);
    expect(await changePassword(envelope, 'wrong password here', 'next password 1')).toBeNull();
    const changed = (await changePassword(envelope, PASSWORD, 'next password 1'))!;
    expect(changed.recovery).toEqual(envelope.recovery);
    expect(changed.nameSalt).toBe(envelope.nameSalt);
    expect(changed.password.salt).not.toBe(envelope.password.salt);
    expect(changed.password.iterations).toBe(ITERATIONS);
    expect(nodeOpenDoor('next password 1', changed.password)).toEqual(master);
    expect(await unlockWithPassword(changed, PASSWORD)).toBeNull();
    expect(await unlockWithRecovery(changed, PHRASE)).not.toBeNull();
  });

  test('resetPasswordWithRecovery: the new password works and the phrase still does', async () => {
    const master = randomBytes(32);
    const envelope = nodeEnvelope(master);
    expect(await resetPasswordWithRecovery(envelope, PHRASE.replace('baby', 'back'), 'next password 2')).toBeNull();
    expect(await resetPasswordWithRecovery(envelope, 'able acid', 'next password 2')).toBeNull();
    const reset = (await resetPasswordWithRecovery(envelope, PHRASE.toUpperCase(), 'next password 2'))!;
    expect(reset.recovery).toEqual(envelope.recovery);
    expect(reset.nameSalt).toBe(envelope.nameSalt);
    expect(nodeOpenDoor('next password 2', reset.password)).toEqual(master);
    expect(await unlockWithRecovery(reset, PHRASE)).not.toBeNull();
  });
});

describe('vault envelopes', () => {
  test('sealSpaceWithVault wraps a key that node:crypto reads back with the vault bytes', async () => {
    const vaultBytes = randomBytes(32);
    const vaultKey = await importedVaultKey(vaultBytes);
    const { envelope, masterKey } = await sealSpaceWithVault(vaultKey);
    expect(Object.keys(envelope)).toEqual(['v', 'vault', 'nameSalt']);
    expect(Object.keys(envelope.vault)).toEqual(['iv', 'wrapped']);
    expect(fromBase64(envelope.vault.wrapped)).toHaveLength(48);
    await expectSealedKey(masterKey, ['encrypt', 'decrypt']);
    const master = nodeOpen(vaultBytes, Buffer.from(envelope.vault.iv, 'base64'), Buffer.from(envelope.vault.wrapped, 'base64'));
    expect(nodeOpenPayload(master, await encryptPayload(masterKey, text('vault data'))).toString()).toBe('vault data');

    const opened = await unlockWithVault(envelope, vaultKey);
    await expectSealedKey(opened!, ['encrypt', 'decrypt']);
    expect(await unlockWithVault(envelope, await importedVaultKey(randomBytes(32)))).toBeNull();
  });

  describe('rewrapSpaceForVault', () => {
    const master = randomBytes(32);
    const envelope = nodeEnvelope(master);
    const vaultBytes = randomBytes(32);
    const oldPayload = nodePayload(master, text('written before the move'));

    test.each([
      ['a version 1 envelope with a vault key', async () => rewrapSpaceForVault(envelope, await importedVaultKey(vaultBytes), await importedVaultKey(vaultBytes))],
      ['a wrong password', async () => rewrapSpaceForVault(envelope, 'not the password', await importedVaultKey(vaultBytes))],
      [
        'a version 2 envelope with a password',
        async () => {
          // A door that the vault key does open (checked below), offered a password instead.
          const iv = randomBytes(12);
          const v2 = { v: 2 as const, vault: { iv: b64(iv), wrapped: b64(nodeSeal(vaultBytes, iv, master)) } satisfies VaultDoor, nameSalt: envelope.nameSalt };
          expect(await unlockWithVault(v2, await importedVaultKey(vaultBytes))).not.toBeNull();
          return rewrapSpaceForVault(v2, PASSWORD, await importedVaultKey(vaultBytes));
        },
      ],
    ])('%s gives null', async (_, run) => {
      await expect(run()).resolves.toBeNull();
    });

    test('a password opener moves the same master key under the target, keeping the name salt; a vault opener moves it again', async () => {
      const target = await importedVaultKey(vaultBytes);
      const moved = (await rewrapSpaceForVault(envelope, PASSWORD, target))!;
      expect(moved.v).toBe(2);
      expect(moved.nameSalt).toBe(envelope.nameSalt);
      expect(nodeOpen(vaultBytes, Buffer.from(moved.vault.iv, 'base64'), Buffer.from(moved.vault.wrapped, 'base64'))).toEqual(master);
      const key = await unlockWithVault(moved, target);
      expect(new TextDecoder().decode((await decryptPayload(key!, oldPayload))!)).toBe('written before the move');

      const nextBytes = randomBytes(32);
      const again = (await rewrapSpaceForVault(moved, target, await importedVaultKey(nextBytes)))!;
      expect(again.nameSalt).toBe(envelope.nameSalt);
      expect(nodeOpen(nextBytes, Buffer.from(again.vault.iv, 'base64'), Buffer.from(again.vault.wrapped, 'base64'))).toEqual(master);
      expect(await rewrapSpaceForVault(moved, await importedVaultKey(randomBytes(32)), target)).toBeNull();
    });
  });
});

describe('payloads', () => {
  const master = randomBytes(32);
  const keyPromise = unlockWithPassword(nodeEnvelope(master), PASSWORD).then((key) => key!);

  test.each([0, 1, 15, 16, 1000])('a %i-byte plaintext becomes nonce ‖ ciphertext ‖ tag, 28 bytes longer', async (length) => {
    const key = await keyPromise;
    const plain = randomBytes(length);
    const payload = await encryptPayload(key, plain);
    expect(payload.length).toBe(length + 28);
    expect(nodeOpenPayload(master, payload)).toEqual(plain);
    expect(await decryptPayload(key, payload)).toEqual(new Uint8Array(plain));
  });

  test('two encryptions of one plaintext differ in nonce and ciphertext', async () => {
    const key = await keyPromise;
    const [a, b] = await Promise.all([encryptPayload(key, text('same')), encryptPayload(key, text('same'))]);
    expect(b64(a.subarray(0, 12))).not.toBe(b64(b.subarray(0, 12)));
    expect(b64(a.subarray(12))).not.toBe(b64(b.subarray(12)));
  });

  test('anything but authentic ciphertext under this key is null', async () => {
    const key = await keyPromise;
    const payload = await encryptPayload(key, text('keep me'));
    const flipped = (at: number) => payload.map((byte, i) => (i === at ? byte ^ 0x10 : byte));
    const foreign = (await unlockWithPassword(nodeEnvelope(randomBytes(32)), PASSWORD))!;
    const cases: Uint8Array[] = [
      new Uint8Array(0),
      payload.subarray(0, 12),
      payload.subarray(0, 27),
      payload.subarray(0, payload.length - 1),
      flipped(0),
      flipped(14),
      flipped(payload.length - 1),
    ];
    for (const bad of cases) expect(await decryptPayload(key, bad)).toBeNull();
    expect(await decryptPayload(foreign, payload)).toBeNull();
  });
});

describe('hideDocName', () => {
  test.each([
    ['A4HpmII9eNRckO5Er/Uc3A==', 'default/root'],
    ['A4HpmII9eNRckO5Er/Uc3A==', 'default/note:01HZY3K8J2Q4V5W6X7Y8Z9A0BC'],
    ['o0HUDfQfhcGsYrj+BDEsmg==', 'default/root'],
    ['o0HUDfQfhcGsYrj+BDEsmg==', '01HZY3K8J2Q4V5W6X7Y8Z9A0BC/note:заметка'],
  ])('is SHA-256 of "%s:%s" as lower-case hex', async (salt, name) => {
    const expected = createHash('sha256').update(`${salt}:${name}`, 'utf8').digest('hex');
    const hidden = await hideDocName(salt, name);
    expect(hidden).toBe(expected);
    expect(hidden).toMatch(/^[0-9a-f]{64}$/);
  });

  test('fixed vector, and different salts give different names', async () => {
    expect(await hideDocName('AAAAAAAAAAAAAAAAAAAAAA==', 'default/root')).toBe(
      createHash('sha256').update('AAAAAAAAAAAAAAAAAAAAAA==:default/root').digest('hex'),
    );
    expect(await hideDocName('AAAAAAAAAAAAAAAAAAAAAA==', 'default/root')).not.toBe(await hideDocName('AAAAAAAAAAAAAAAAAAAAAQ==', 'default/root'));
  });
});

/**
 * A stand-in for the browser engines' own base64 decoder (`Uint8Array.fromBase64`), which Node
 * lacks: forgiving as theirs is, it skips white space and accepts missing padding, and refuses
 * other characters and padding followed by more data.
 */
function withEngineBase64(run: () => void): void {
  const target = Uint8Array as unknown as { fromBase64?: unknown };
  target.fromBase64 = (text: string) => {
    const compact = text.replace(/[\t\n\f\r ]/g, '');
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(compact) || compact.length % 4 === 1) throw new SyntaxError('bad base64');
    return new Uint8Array(Buffer.from(compact, 'base64'));
  };
  try {
    run();
  } finally {
    delete target.fromBase64;
  }
}

test.each([
  ['its own decoder', (run: () => void) => run()],
  ["the engine's decoder", withEngineBase64],
])('base64 with %s matches the standard padded alphabet for every length, and refuses other forms', (_, coder) => {
  coder(() => {
    for (let length = 0; length < 70; length++) {
      const bytes = randomBytes(length);
      expect(toBase64(bytes)).toBe(bytes.toString('base64'));
      expect(Buffer.from(fromBase64(bytes.toString('base64')))).toEqual(bytes);
    }
    for (const bad of ['abc', 'ab-_', 'YQ', 'Y Q==', 'YQ=a', 'YQ==YQ==', 'YWJ\nYQ==', 'YWJ jZA=', 'YWJj    ', 'Y===', 'é===']) {
      expect(() => fromBase64(bad), bad).toThrow('invalid base64');
    }
  });
});
