import { describe, expect, test, vi } from 'vitest';
import { sealSpace } from '../core/crypto';
import { useFreshStorage } from './testing/freshStorage';

// Every seal and unlock derives keys for about a second on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

const LISTED = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';

useFreshStorage();

async function load() {
  vi.resetModules();
  return {
    actions: await import('./spaceActions'),
    spaces: await import('./spaces'),
    keys: await import('./crypto/spaceKeys'),
    vault: await import('./crypto/localVault'),
  };
}

async function keyFile(spaceId: string): Promise<string> {
  const { envelope } = await sealSpace('the space password');
  return JSON.stringify({ format: 'zeku-space-key', v: 1, spaceId, spaceName: 'Carried', envelope });
}

describe('connecting a space with a key file', () => {
  // An envelope written over a listed plain space would lock it over plaintext it could never open.
  test('a key for a listed plain space is refused before any envelope is written', async () => {
    const { actions, spaces, keys } = await load();
    spaces.initialiseFirstSpace('Home');
    spaces.adoptSpace(LISTED, 'Plain work');
    const written = vi.spyOn(localStorage, 'setItem');
    expect(await actions.connectSpaceKey(await keyFile(LISTED))).toEqual({ ok: false, message: 'That space is already here' });
    expect(written.mock.calls.filter(([key]) => key === 'zeku:spaceKeys')).toEqual([]);
    expect(keys.isSpaceLocked(LISTED)).toBe(false);
    expect(await indexedDB.databases()).toEqual([]);
  });

  test('a new space gets its envelope first and its row second; a second copy of the key is refused', async () => {
    const { actions, spaces, keys } = await load();
    spaces.initialiseFirstSpace('Home');
    const text = await keyFile(LISTED);
    expect(await actions.connectSpaceKey(text)).toEqual({ ok: true, spaceId: LISTED });
    expect(keys.isSpaceLocked(LISTED)).toBe(true);
    expect(spaces.listSpaces().map((space) => [space.id, space.name])).toEqual([
      ['default', 'Home'],
      [LISTED, 'Carried'],
    ]);
    expect(await actions.connectSpaceKey(text)).toEqual({ ok: false, message: 'That space is already here' });
  });

  test('a key for a space whose envelope is here but not listed is refused and the envelope kept', async () => {
    const { actions, spaces, keys } = await load();
    spaces.initialiseFirstSpace('Home');
    const own = (await sealSpace('own password here')).envelope;
    keys.writeSpaceEnvelope(LISTED, own);
    expect(await actions.connectSpaceKey(await keyFile(LISTED))).toEqual({ ok: false, message: 'A key for this space is already here' });
    expect(keys.spaceEnvelope(LISTED)).toEqual(own);
    expect(spaces.listSpaces()).toHaveLength(1);
  });

  test.each(['not json', '{"format":"zeku-space-key","v":1}'])('"%s" is not a key file', async (text) => {
    const { actions } = await load();
    expect(await actions.connectSpaceKey(text)).toEqual({ ok: false, message: 'This is not a Zeku key file' });
  });
});

describe('creating a space under the vault', () => {
  test('refused while the vault is not open; otherwise a fresh ULID with a durable envelope, then the row', async () => {
    const { actions, spaces, keys, vault } = await load();
    spaces.initialiseFirstSpace('Home');
    expect(await actions.createVaultSpace('Work')).toEqual({ ok: false, message: 'Could not create space' });
    vault.rememberVaultKey((await sealSpace('vault password here')).masterKey);
    const result = await actions.createVaultSpace('Work');
    if (!result.ok) throw new Error(result.message);
    expect(result.spaceId).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);
    expect(keys.isVaultSpaceEnvelope(keys.spaceEnvelope(result.spaceId))).toBe(true);
    expect(spaces.listSpaces().map((space) => space.name)).toEqual(['Home', 'Work']);
  });
});
