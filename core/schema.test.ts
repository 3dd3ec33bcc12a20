import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { fixtureState } from './testing/fixtures';
import { SCHEMA_VERSION, SchemaTooNewError, Workspace } from './workspace';

// Task days are local days: the migration is checked in a zone far from UTC.
const savedZone = process.env['TZ'];
beforeAll(() => {
  process.env['TZ'] = 'Asia/Tokyo';
});
afterAll(() => {
  if (savedZone === undefined) delete process.env['TZ'];
  else process.env['TZ'] = savedZone;
});

function load(fixture: string): Workspace {
  const ws = new Workspace();
  Y.applyUpdate(ws.doc, fixtureState(fixture), 'storage');
  return ws;
}

const T = (n: number, prefix = '01HQ8Z0000TASK00000000000'): string => `${prefix}${n}`;

describe('schema version', () => {
  it.each([
    [undefined, 0],
    ['2', 0],
    [1, 1],
    [7, 7],
  ])('reads a stored %j as %d', (stored, version) => {
    const ws = new Workspace();
    if (stored !== undefined) ws.meta.set('schemaVersion', stored);
    expect(ws.schemaVersion).toBe(version);
  });

  it('migrates a new space from 0 to 1 and sets the board flag', () => {
    const ws = new Workspace();
    expect(ws.runMigrations()).toEqual({ from: 0, to: 1, changed: 0 });
    expect([ws.meta.get('schemaVersion'), ws.meta.get('boardTakesAnyTask')]).toEqual([1, true]);
    expect(SCHEMA_VERSION).toBe(1);
  });
});

describe('runMigrations on documents older builds left', () => {
  it('schema 0: restores local days, cleans the board, and records the schema', () => {
    const ws = load('workspace-schema0.json');
    expect(ws.runMigrations()).toEqual({ from: 0, to: 1, changed: 3 });
    expect([1, 2, 3, 4].map((n) => ws.getTask(T(n))?.due)).toEqual(['2024-03-10', '2024-03-10', undefined, 'someday']);
    expect([1, 2, 3].map((n) => ws.getTask(T(n))?.onBoard)).toEqual([true, undefined, undefined]);
    expect(ws.getTask(T(1))?.updated).not.toBe('2024-03-01T10:00:00.000Z');
    expect(ws.schemaVersion).toBe(1);
    expect(ws.meta.get('boardTakesAnyTask')).toBe(true);
    expect(ws.dailyReminder()).toBe('Stretch at noon');
    expect(ws.getNote('01HQ8Z0000NOTE000000000001')?.linkedTaskId).toBe(T(1));
  });

  it('runs once: a second start finds nothing to do and writes nothing', () => {
    const ws = load('workspace-schema0.json');
    ws.runMigrations();
    const state = Y.encodeStateAsUpdate(ws.doc);
    expect(ws.runMigrations()).toEqual({ from: 1, to: 1, changed: 0 });
    expect(Y.encodeStateAsUpdate(ws.doc)).toEqual(state);
  });

  it('schema 1: runs only the board clean-up and leaves the version as it is', () => {
    const ws = load('workspace-schema1.json');
    let transactions = 0;
    ws.doc.on('afterTransaction', () => transactions++);
    expect(ws.runMigrations()).toEqual({ from: 1, to: 1, changed: 1 });
    expect(transactions).toBe(1);
    expect(ws.getTask(T(2, '01HR000000TASK00000000000'))?.onBoard).toBeUndefined();
    expect(ws.getTask(T(1, '01HR000000TASK00000000000'))).toMatchObject({ onBoard: true, kanbanOrder: 1024 });
    expect(ws.dailyReminder()).toBe('Call home');
  });

  it('refuses data from a newer schema before writing anything', () => {
    const ws = load('workspace-schema2.json');
    const before = Y.encodeStateAsUpdate(ws.doc);
    let updates = 0;
    ws.doc.on('update', () => updates++);
    let error: unknown;
    try {
      ws.runMigrations();
    } catch (thrown) {
      error = thrown;
    }
    expect(error).toBeInstanceOf(SchemaTooNewError);
    expect(error).toMatchObject({ name: 'SchemaTooNewError', stored: 2, supported: 1, message: 'data schema 2 is newer than supported 1' });
    expect(updates).toBe(0);
    expect(Y.encodeStateAsUpdate(ws.doc)).toEqual(before);
    expect(ws.meta.has('boardTakesAnyTask')).toBe(false);
  });
});

describe('migrateTaskDates', () => {
  it.each([
    ['2024-03-09T15:00:00.000Z', '2024-03-10'],
    ['2024-12-31T14:59:59.999Z', '2024-12-31'],
    ['2024-12-31T15:00:00.000Z', '2025-01-01'],
    ['2024-03-10', '2024-03-10'],
    ['not a date', 'not a date'],
  ])('turns %j into %j', (stored, day) => {
    const ws = new Workspace();
    const task = ws.createTask({ due: stored });
    ws.migrateTaskDates();
    expect(ws.getTask(task.id)?.due).toBe(day);
  });
});
