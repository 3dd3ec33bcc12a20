import { describe, expect, test } from 'vitest';
import type { Task } from '../../../core/model';
import { branchProgress, taskForest, type TaskForest } from './taskForest';

const T = '2026-03-05T09:05:00.000Z';
function task(id: string, extra: Partial<Task> = {}): Task {
  return { id, title: id, kind: 'task', status: 'todo', order: 0, created: T, updated: T, ...extra };
}

// a > (b > c, d), e; f archived under e; g under the archived f.
const base = [
  task('a', { order: 1 }),
  task('b', { parentId: 'a', order: 1 }),
  task('c', { parentId: 'b', order: 1, status: 'done' }),
  task('d', { parentId: 'a', order: 2 }),
  task('e', { order: 2 }),
  task('f', { parentId: 'e', order: 1, archivedAt: T }),
  task('g', { parentId: 'f', order: 1 }),
];
const edited = (id: string, patch: Partial<Task>) => base.map((t) => (t.id === id ? { ...t, ...patch } : t));

/** The forest as plain ids, to compare a patched forest with one built from scratch. */
function plain(forest: TaskForest) {
  return {
    byId: [...forest.byId].map(([id, t]) => [id, t]),
    children: [...forest.children].map(([parent, list]) => [parent, list.map((t) => t)]).sort((x, y) => String(x[0]).localeCompare(String(y[0]))),
  };
}

describe('a forest made from the one before', () => {
  test.each([
    ['a tick', true, edited('c', { status: 'todo' })],
    ['a rename', true, edited('a', { title: 'A' })],
    ['a change to an archived task', true, edited('f', { title: 'F' })],
    ['a move to another parent', false, edited('d', { parentId: 'b' })],
    ['a move to a project', false, edited('e', { projectId: 'p' })],
    ['a reorder', false, edited('b', { order: 3 })],
    ['an archive', false, edited('d', { archivedAt: T })],
    ['a restore', false, edited('f', { archivedAt: undefined })],
    ['a trash', false, edited('b', { deletedAt: T })],
    ['a new task', false, [...base, task('h', { parentId: 'e' })]],
    ['a removed task', false, base.slice(0, -1)],
    ['the same tasks in another order', false, [...base.slice(1), base[0]!]],
  ])('%s: the same forest as a fresh one; shape kept: %s', (_, kept, tasks) => {
    const before = taskForest(base);
    const after = taskForest(tasks, before);
    expect(plain(after)).toEqual(plain(taskForest(tasks)));
    expect(after.shape === before.shape).toBe(kept);
  });

  test('the same list gives the same forest', () => {
    const forest = taskForest(base);
    expect(taskForest(base, forest)).toBe(forest);
  });

  test('progress is carried over except for the changed task\'s ancestors', () => {
    const before = taskForest(base);
    const [a, b, e] = ['a', 'b', 'e'].map((id) => branchProgress(before, id));
    expect([a, b, e]).toEqual([{ done: 1, total: 3 }, { done: 1, total: 1 }, { done: 0, total: 0 }]);
    const after = taskForest(edited('c', { status: 'todo' }), before);
    expect(branchProgress(after, 'a')).toEqual({ done: 0, total: 3 });
    expect(branchProgress(after, 'b')).toEqual({ done: 0, total: 1 });
    expect(branchProgress(after, 'e')).toBe(e);
    // A ticked branch keeps its own count: what lies below it did not change.
    const ticked = taskForest(after.source.map((t) => (t.id === 'b' ? { ...t, status: 'done' as const } : t)), after);
    expect(branchProgress(ticked, 'b')).toBe(branchProgress(after, 'b'));
    expect(branchProgress(ticked, 'a')).toEqual({ done: 1, total: 3 });
  });
});
