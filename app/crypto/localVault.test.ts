// The local vault, the vault package and the key file of one space, over fake IndexedDB and an
// in-memory localStorage. A restart is the modules loaded anew: keys in memory are gone.
import { describe, expect, test, vi } from 'vitest';
import { MAX_ITERATIONS, sealSpace, sealSpaceWithVault, type KeyEnvelope } from '../../core/crypto';
import { installFreshStorage, useFreshStorage } from '../testing/freshStorage';
import { installLocalStorage } from '../testing/localStorage';

// Every seal and unlock derives keys for about a second on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

const PASSWORD = 'vault password of some length';
const SECOND = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';

useFreshStorage();

async function load() {
  vi.resetModules();
  return {
    vault: await import('./localVault'),
    keys: await import('./spaceKeys'),
    transfer: await import('./vaultTransfer'),
    keyFiles: await import('./keyTransfer'),
    spaces: await import('../spaces'),
  };
}

/** A vault installation with the first space and a second one, the second active. */
async function vaultInstallation() {
  const modules = await load();
  const vault = await sealSpace(PASSWORD);
  const first = await sealSpaceWithVault(vault.masterKey);
  const second = await sealSpaceWithVault(vault.masterKey);
  await modules.vault.writeLocalVault(vault.envelope);
  await modules.keys.saveSpaceEnvelope('default', first.envelope);
  await modules.keys.saveSpaceEnvelope(SECOND, second.envelope);
  modules.spaces.initialiseFirstSpace('Home');
  modules.spaces.adoptSpace(SECOND, 'Work');
  localStorage.setItem('zeku:activeSpace', SECOND);
  return { vault, first, second };
}

async function sameKey(a: CryptoKey | null, b: CryptoKey): Promise<boolean> {
  if (!a) return false;
  const iv = new Uint8Array(12);
  const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, b, new Uint8Array([1, 2, 3]));
  try {
    await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, a, sealed);
    return true;
  } catch {
    return false;
  }
}

describe('local vault', () => {
  test('the password opens the vault and the active (second) space, and only that space', async () => {
    const { second } = await vaultInstallation();
    const { vault, keys } = await load();
    expect(await vault.unlockLocalVaultWithPassword('wrong password entirely', SECOND)).toBe(false);
    expect(vault.localVaultKey()).toBeNull();
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, SECOND)).toBe(true);
    expect(await sameKey(keys.spaceKey(SECOND), second.masterKey)).toBe(true);
    expect(keys.spaceKey('default')).toBeNull();
  });

  test.each([
    ['the password', (vault: Awaited<ReturnType<typeof load>>['vault']) => vault.unlockLocalVaultWithPassword(PASSWORD, SECOND)],
    ['the recovery code', (vault: Awaited<ReturnType<typeof load>>['vault'], phrase: string) => vault.unlockLocalVaultWithRecovery(phrase, SECOND)],
  ])('after unlocking with %s the vault key stays for new spaces and backups', async (_, unlock) => {
    const { vault: sealed } = await vaultInstallation();
    const { vault } = await load();
    expect(await unlock(vault, sealed.recoveryPhrase)).toBe(true);
    expect(await sameKey(vault.localVaultKey(), sealed.masterKey)).toBe(true);
    // The other vault space opens with it for a backup, without a second password.
    expect(await vault.openVaultSpaceKey('default')).not.toBeNull();
  });

  test('a space without a vault envelope does not open through the vault', async () => {
    await vaultInstallation();
    const { vault, keys } = await load();
    keys.writeSpaceEnvelope(SECOND, (await sealSpace('another password here')).envelope);
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, SECOND)).toBe(false);
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, 'nowhere')).toBe(false);
  });

  test('changing the password keeps every space openable; the recovery code resets it and the old one stops working', async () => {
    const { vault: sealed } = await vaultInstallation();
    let { vault } = await load();
    expect(await vault.changeLocalVaultPassword('not the password', 'brand new password')).toBe(false);
    expect(await vault.changeLocalVaultPassword(PASSWORD, 'brand new password')).toBe(true);
    ({ vault } = await load());
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, 'default')).toBe(false);
    expect(await vault.unlockLocalVaultWithPassword('brand new password', 'default')).toBe(true);
    expect(await vault.unlockLocalVaultWithPassword('brand new password', SECOND)).toBe(true);
    const typed = sealed.recoveryPhrase.toUpperCase().split(' ').join('–');
    expect(await vault.unlockLocalVaultWithRecovery(typed, SECOND)).toBe(true);
    expect(await vault.resetLocalVaultPassword(typed, 'third password here')).toBe(true);
    ({ vault } = await load());
    expect(await vault.unlockLocalVaultWithPassword('brand new password', SECOND)).toBe(false);
    expect(await vault.unlockLocalVaultWithPassword('third password here', SECOND)).toBe(true);
  }, 30_000);

  // Local storage is written to disk seconds after a change; the IndexedDB copy is what a crash
  // right after sealing leaves.
  test('envelopes lost from local storage are put back from their IndexedDB copies', async () => {
    await vaultInstallation();
    const before = { vault: localStorage.getItem('zeku:localVault'), keys: localStorage.getItem('zeku:spaceKeys') };
    localStorage.removeItem('zeku:localVault');
    localStorage.removeItem('zeku:spaceKeys');
    const { vault, keys } = await load();
    const copies = await (await import('./envelopeCopies')).readEnvelopeCopies();
    vault.restoreVaultEnvelope(copies);
    keys.restoreSpaceEnvelopes(copies);
    expect(localStorage.getItem('zeku:localVault')).toBe(before.vault);
    expect(JSON.parse(localStorage.getItem('zeku:spaceKeys')!)).toEqual(JSON.parse(before.keys!));
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, SECOND)).toBe(true);
  });

  test('a dropped envelope does not come back from its copy', async () => {
    await vaultInstallation();
    const { keys } = await load();
    await keys.dropSpaceEnvelope(SECOND);
    keys.restoreSpaceEnvelopes(await (await import('./envelopeCopies')).readEnvelopeCopies());
    expect(keys.isSpaceLocked(SECOND)).toBe(false);
    expect(keys.isSpaceLocked('default')).toBe(true);
  });
});

describe('vault package', () => {
  async function exported(): Promise<string> {
    await vaultInstallation();
    const { transfer } = await load();
    const pack = transfer.createVaultPackage();
    expect(pack?.spaces.map(({ space }) => space.name)).toEqual(['Home', 'Work']);
    return transfer.vaultPackageText(pack!);
  }

  test('holds wrapped keys only and installs on a clean device, which then opens with the same password', async () => {
    const text = await exported();
    expect(text).not.toContain(PASSWORD);
    installFreshStorage();
    let { transfer, vault, spaces } = await load();
    expect(await transfer.installVaultPackage(transfer.parseVaultPackage(text)!)).toBe(true);
    expect(spaces.listSpaces().map((space) => space.name)).toEqual(['Home', 'Work']);
    expect(spaces.activeSpaceId()).toBe('default');
    expect(localStorage.getItem('zeku:vaultInstall')).toBeNull();
    ({ vault } = await load());
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, SECOND)).toBe(true);
  });

  test('is refused on a device that already has spaces, writing nothing', async () => {
    const text = await exported();
    installLocalStorage();
    const { transfer, spaces } = await load();
    spaces.initialiseFirstSpace('Mine');
    const before = JSON.stringify(localStorage);
    expect(await transfer.installVaultPackage(transfer.parseVaultPackage(text)!)).toBe(false);
    expect(JSON.stringify(localStorage)).toBe(before);
    expect(localStorage.getItem('zeku:localVault')).toBeNull();
  });

  test('a program stopped after staging finishes the installation at the next start', async () => {
    const text = await exported();
    installFreshStorage();
    localStorage.setItem('zeku:vaultInstall', text);
    const { transfer, spaces, vault } = await load();
    expect(spaces.needsFirstSpaceSetup()).toBe(true);
    expect(await transfer.completeStagedVaultPackage()).toBe(true);
    expect(spaces.listSpaces().map((space) => space.id)).toEqual(['default', SECOND]);
    expect(await vault.unlockLocalVaultWithPassword(PASSWORD, 'default')).toBe(true);
  });

  const mutations: [string, (pack: any) => void][] = [
    ['two spaces share an identifier', (pack) => (pack.spaces[1].space.id = pack.spaces[0].space.id)],
    ['a space envelope is version 1', (pack) => (pack.spaces[0].envelope = pack.vault)],
    ['no spaces', (pack) => (pack.spaces = [])],
    ['the vault lacks its recovery door', (pack) => delete pack.vault.recovery],
    ['a wrong format name', (pack) => (pack.format = 'zeku-vault')],
    // Mend: the identifier becomes a database-name prefix.
    ['a space id "note"', (pack) => (pack.spaces[1].space.id = 'note')],
    ['a space id that is a ULID in lower case', (pack) => (pack.spaces[1].space.id = SECOND.toLowerCase())],
    // Mend: a hostile file must not hang the unlock.
    ['an iteration count above the bound', (pack) => (pack.vault.password.iterations = MAX_ITERATIONS + 1)],
    ['an oversized salt', (pack) => (pack.vault.password.salt = btoa('x'.repeat(4096)))],
    ['an oversized wrapped key', (pack) => (pack.spaces[0].envelope.vault.wrapped = btoa('x'.repeat(4096)))],
  ];
  // Parsing needs no storage: one exported package serves every case.
  let sample: Promise<string> | null = null;
  test.each(mutations)('is rejected when %s', async (_case, mutate) => {
    sample ??= exported();
    const pack = JSON.parse(await sample);
    const { transfer } = await load();
    expect(transfer.parseVaultPackage(JSON.stringify(pack))).not.toBeNull();
    mutate(pack);
    expect(transfer.parseVaultPackage(JSON.stringify(pack))).toBeNull();
  });
});

describe('space key file', () => {
  async function keyFile(): Promise<{ text: string; envelope: KeyEnvelope }> {
    const { keys, keyFiles } = await load();
    const sealed = await sealSpace('space password here');
    await keys.saveSpaceEnvelope(SECOND, sealed.envelope);
    const text = keyFiles.createSpaceKeyPackage(SECOND, 'Work')!;
    return { text, envelope: sealed.envelope };
  }

  test('carries the envelope, is adopted on a device without it, and refused where the space has its own', async () => {
    const { text, envelope } = await keyFile();
    installFreshStorage();
    const { keys, keyFiles } = await load();
    const pack = keyFiles.parseSpaceKeyPackage(text)!;
    expect(pack).toMatchObject({ format: 'zeku-space-key', v: 1, spaceId: SECOND, spaceName: 'Work' });
    expect(await keyFiles.adoptSpaceKey(pack)).toBe(true);
    expect(keys.spaceEnvelope(SECOND)).toEqual(envelope);
    const other = { ...pack, envelope: (await sealSpace('different password')).envelope };
    expect(await keyFiles.adoptSpaceKey(other)).toBe(false);
    expect(keys.spaceEnvelope(SECOND)).toEqual(envelope);
  });

  test('is only made for a password space', async () => {
    const { keys, keyFiles } = await load();
    expect(keyFiles.createSpaceKeyPackage(SECOND, 'Work')).toBeNull();
    keys.writeSpaceEnvelope(SECOND, (await sealSpaceWithVault((await sealSpace(PASSWORD)).masterKey)).envelope);
    expect(keyFiles.createSpaceKeyPackage(SECOND, 'Work')).toBeNull();
  });

  const mutations: [string, (pack: any) => void][] = [
    ['the id "note", which would take the first space\'s note bodies', (pack) => (pack.spaceId = 'note')],
    ['the id "note:x"', (pack) => (pack.spaceId = 'note:x')],
    ['an empty id', (pack) => (pack.spaceId = '')],
    ['a space id with a prefix', (pack) => (pack.spaceId = `note:${SECOND}`)],
    ['a space id with a suffix', (pack) => (pack.spaceId = `${SECOND}:note`)],
    ['a space id with a line break after it', (pack) => (pack.spaceId = `${SECOND}\n`)],
    ['a space id of 27 characters', (pack) => (pack.spaceId = `${SECOND}Z`)],
    ['a space id in lower case', (pack) => (pack.spaceId = SECOND.toLowerCase())],
    ['"default" with more after it', (pack) => (pack.spaceId = 'default:note')],
    ['a missing name', (pack) => delete pack.spaceName],
    ['half an envelope', (pack) => delete pack.envelope.recovery],
    ['no name salt', (pack) => delete pack.envelope.nameSalt],
    ['a count of rounds that would hang the unlock', (pack) => (pack.envelope.password.iterations = 1e12)],
    ['a fractional count of rounds', (pack) => (pack.envelope.recovery.iterations = 1.5)],
    ['an oversized salt', (pack) => (pack.envelope.password.salt = btoa('y'.repeat(100_000)))],
    ['a vault envelope', (pack) => (pack.envelope = { v: 2, vault: { iv: pack.envelope.password.iv, wrapped: pack.envelope.password.wrapped }, nameSalt: pack.envelope.nameSalt })],
    ['version 2 of the file', (pack) => (pack.v = 2)],
  ];
  let sample: Promise<{ text: string }> | null = null;
  test.each(mutations)('is refused with %s', async (_case, mutate) => {
    sample ??= keyFile();
    const pack = JSON.parse((await sample).text);
    const { keyFiles } = await load();
    expect(keyFiles.parseSpaceKeyPackage(JSON.stringify(pack))).not.toBeNull();
    mutate(pack);
    expect(keyFiles.parseSpaceKeyPackage(JSON.stringify(pack))).toBeNull();
  });

  test('"default" is a space id a key file may carry', async () => {
    const pack = JSON.parse((await keyFile()).text);
    pack.spaceId = 'default';
    const { keyFiles } = await load();
    expect(keyFiles.parseSpaceKeyPackage(JSON.stringify(pack))?.spaceId).toBe('default');
  });
});

test('reading the copies at start-up creates no database', async () => {
  const { readEnvelopeCopies } = await import('./envelopeCopies');
  expect((await readEnvelopeCopies()).size).toBe(0);
  expect(await indexedDB.databases()).toEqual([]);
});
