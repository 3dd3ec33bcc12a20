import { beforeEach, describe, expect, test } from 'vitest';
import { installLocalStorage, type MemoryStorage } from './testing/localStorage';
import {
  activeSpace,
  activeSpaceId,
  adoptSpace,
  dropQuarantineRecord,
  forgetSpace,
  initialiseCloudSpace,
  initialiseFirstSpace,
  listSpaces,
  needsFirstSpaceSetup,
  needsQuarantineReplacement,
  noteDatabaseName,
  QUARANTINE_MS,
  quarantineDaysLeft,
  quarantinedSpaces,
  quarantineHasExpired,
  quarantineSpace,
  renameSpace,
  restoreQuarantinedSpace,
  rootDatabaseName,
  searchDatabaseName,
  type QuarantinedSpace,
} from './spaces';

const WORK = '01HZY3K8J2Q4V5W6X7Y8Z9A0BC';
const HOME = '01HZY3K8J2Q4V5W6X7Y8Z9A0BD';
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

let storage: MemoryStorage;
beforeEach(() => {
  storage = installLocalStorage();
});

function stored(key: string): unknown {
  const raw = storage.getItem(key);
  return raw === null ? null : JSON.parse(raw);
}

describe('the registry', () => {
  test('with nothing stored: one invented first space, not written, and the installation needs setting up', () => {
    const [only, ...rest] = listSpaces();
    expect(rest).toEqual([]);
    expect(only).toMatchObject({ id: 'default', name: 'Space' });
    expect(only?.added).toMatch(ISO);
    expect(needsFirstSpaceSetup()).toBe(true);
    expect(activeSpaceId()).toBe('default');
    expect(storage.length).toBe(0);
  });

  test.each([
    ['an empty array', '[]'],
    ['not an array', '{"id":"x"}'],
    ['unparsable text', '[{'],
    ['entries without a string id', '[{"name":"a"},5,null,{"id":7}]'],
  ])('a registry stored as %s lists the first space, and counts as set up', (_, raw) => {
    storage.setItem('zeku:spaces', raw);
    expect(listSpaces().map((space) => space.id)).toEqual(['default']);
    expect(needsFirstSpaceSetup()).toBe(false);
  });

  test('initialiseFirstSpace writes the first space alone, trimmed, and makes it active', () => {
    const space = initialiseFirstSpace('  Notes  ');
    expect(space).toMatchObject({ id: 'default', name: 'Notes' });
    expect(stored('zeku:spaces')).toEqual([space]);
    expect(storage.getItem('zeku:activeSpace')).toBe('default');
    expect(initialiseFirstSpace('   ').name).toBe('Space');
  });

  test('initialiseCloudSpace replaces the registry instead of appending beside the invented first space', () => {
    const space = initialiseCloudSpace(WORK, 'Work');
    expect(listSpaces()).toEqual([space]);
    expect(activeSpaceId()).toBe(WORK);
  });

  test('the active space is the stored one while it is listed, else the first listed one', () => {
    initialiseFirstSpace('Mine');
    adoptSpace(WORK, 'Work');
    storage.setItem('zeku:activeSpace', WORK);
    expect(activeSpace()).toMatchObject({ id: WORK, name: 'Work' });
    storage.setItem('zeku:activeSpace', HOME);
    expect(activeSpaceId()).toBe('default');
  });

  test('adoptSpace appends once; an identifier already listed is never overwritten', () => {
    initialiseFirstSpace('Mine');
    expect(adoptSpace(WORK, '  Work ')).toBe(true);
    expect(adoptSpace(WORK, 'Other')).toBe(false);
    expect(adoptSpace(HOME, '  ')).toBe(true);
    expect(listSpaces().map((space) => [space.id, space.name])).toEqual([
      ['default', 'Mine'],
      [WORK, 'Work'],
      [HOME, 'Untitled'],
    ]);
    expect(listSpaces()[1]?.added).toMatch(ISO);
  });

  test('renameSpace trims, and an empty name keeps the old one', () => {
    initialiseFirstSpace('Mine');
    renameSpace('default', '  Ours ');
    renameSpace('default', '   ');
    expect(listSpaces()[0]?.name).toBe('Ours');
  });

  test('forgetting the active space activates the first remaining one; the last space cannot be forgotten', () => {
    initialiseFirstSpace('Mine');
    adoptSpace(WORK, 'Work');
    adoptSpace(HOME, 'Home');
    storage.setItem('zeku:activeSpace', HOME);
    expect(forgetSpace(HOME)).toBe(true);
    expect(activeSpaceId()).toBe('default');
    expect(storage.getItem('zeku:activeSpace')).toBe('default');
    expect(forgetSpace('default')).toBe(true);
    expect(activeSpaceId()).toBe(WORK);
    expect(forgetSpace(WORK)).toBe(false);
    expect(listSpaces().map((space) => space.id)).toEqual([WORK]);
  });
});

describe('database names', () => {
  test.each([
    ['default', 'zeku:default', 'zeku:note:01N', 'zeku:search'],
    [WORK, `zeku:${WORK}`, `zeku:${WORK}:note:01N`, `zeku:${WORK}:search`],
  ])('space %s', (id, root, note, search) => {
    expect([rootDatabaseName(id), noteDatabaseName(id, '01N'), searchDatabaseName(id)]).toEqual([root, note, search]);
  });
});

describe('quarantine', () => {
  test('quarantineSpace takes a listed space off the list with a dated record; never the last space', () => {
    initialiseFirstSpace('Mine');
    adoptSpace(WORK, 'Work');
    const now = Date.parse('2025-03-01T10:00:00.000Z');
    expect(quarantineSpace(WORK, now)).toBe(true);
    expect(quarantineSpace(HOME, now)).toBe(false);
    expect(quarantineSpace('default', now)).toBe(false);
    expect(listSpaces().map((space) => space.id)).toEqual(['default']);
    expect(quarantinedSpaces()).toEqual([{ id: WORK, name: 'Work', removedAt: '2025-03-01T10:00:00.000Z' }]);
  });

  test('quarantining again replaces the earlier record; restoring lists the space again and drops its record', () => {
    initialiseFirstSpace('Mine');
    adoptSpace(WORK, 'Work');
    quarantineSpace(WORK, 1_000);
    adoptSpace(WORK, 'Work again');
    quarantineSpace(WORK, 2_000);
    expect(quarantinedSpaces()).toEqual([{ id: WORK, name: 'Work again', removedAt: new Date(2_000).toISOString() }]);
    expect(restoreQuarantinedSpace(WORK)).toBe(true);
    expect(restoreQuarantinedSpace(WORK)).toBe(false);
    expect(listSpaces().map((space) => [space.id, space.name])).toEqual([
      ['default', 'Mine'],
      [WORK, 'Work again'],
    ]);
    expect(quarantinedSpaces()).toEqual([]);
  });

  test('unreadable records are skipped; dropQuarantineRecord removes one record', () => {
    storage.setItem(
      'zeku:spaceQuarantine',
      JSON.stringify([
        { id: '', name: 'x', removedAt: 'y' },
        { id: WORK, name: 5, removedAt: 'y' },
        { id: HOME, name: 'Home', removedAt: 'soon' },
        { id: WORK, name: 'Work', removedAt: '2025-01-01T00:00:00.000Z' },
        'junk',
      ]),
    );
    expect(quarantinedSpaces().map((record) => record.id)).toEqual([HOME, WORK]);
    dropQuarantineRecord(HOME);
    expect(quarantinedSpaces().map((record) => record.id)).toEqual([WORK]);
    storage.setItem('zeku:spaceQuarantine', '{');
    expect(quarantinedSpaces()).toEqual([]);
  });

  const removed = Date.parse('2025-01-01T00:00:00.000Z');
  const record = (removedAt: string): QuarantinedSpace => ({ id: WORK, name: 'Work', removedAt });
  test.each([
    ['just removed', record('2025-01-01T00:00:00.000Z'), removed, false, 30],
    ['one millisecond in', record('2025-01-01T00:00:00.000Z'), removed + 1, false, 30],
    ['one day in', record('2025-01-01T00:00:00.000Z'), removed + 86_400_000, false, 29],
    ['one millisecond short of 30 days', record('2025-01-01T00:00:00.000Z'), removed + QUARANTINE_MS - 1, false, 1],
    ['exactly 30 days', record('2025-01-01T00:00:00.000Z'), removed + QUARANTINE_MS, true, 0],
    ['long past', record('2025-01-01T00:00:00.000Z'), removed + 3 * QUARANTINE_MS, true, 0],
    ['an unreadable date', record('yesterday'), removed + 3 * QUARANTINE_MS, false, 30],
    ['a date in the future', record('2025-06-01T00:00:00.000Z'), removed, false, 30],
  ])('%s: expired %s, days left', (_, entry, now, expired, days) => {
    expect(quarantineHasExpired(entry, now)).toBe(expired);
    expect(quarantineDaysLeft(entry, now)).toBe(days);
  });

  test.each([
    [[], [WORK], false],
    [[WORK], [WORK, HOME], true],
    [[WORK, HOME], [WORK], false],
    [[WORK, HOME], [HOME, WORK], true],
  ])('needsQuarantineReplacement(%j, %j) is %s', (local, gone, expected) => {
    expect(needsQuarantineReplacement(local, gone)).toBe(expected);
  });
});
