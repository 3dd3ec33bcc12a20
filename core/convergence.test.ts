import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { findCycleCuts } from './taskGraphRepair';
import { deliver, replicasOf, settle } from './testing/replicas';
import { compareKanbanProjection, Workspace, type Task } from './workspace';

/**
 * Each case runs with the replicas receiving each other's updates in both orders, and crossing
 * in flight, so that each repairs what it sees on its own before hearing of the other's repair.
 */
const ORDERS = [
  ['first to second, then back', [0, 1]],
  ['second to first, then back', [1, 0]],
  ['crossing in flight', 'crossing'],
] as const;

function exchange(replicas: Workspace[], order: readonly number[] | 'crossing'): void {
  if (order === 'crossing') {
    const [a, b] = replicas as [Workspace, Workspace];
    const toB = Y.encodeStateAsUpdate(a.doc, Y.encodeStateVector(b.doc));
    const toA = Y.encodeStateAsUpdate(b.doc, Y.encodeStateVector(a.doc));
    Y.applyUpdate(b.doc, toB, 'sync');
    Y.applyUpdate(a.doc, toA, 'sync');
    settle(replicas);
    return;
  }
  settle(order.map((i) => replicas[i] as Workspace));
}

function tree(ws: Workspace): Array<[string, string | undefined]> {
  return ws
    .listTasks()
    .map((t): [string, string | undefined] => [t.title, t.parentId === undefined ? undefined : ws.getTask(t.parentId)?.title])
    .sort((a, b) => a[0].localeCompare(b[0]));
}

describe.each(ORDERS)('two replicas, updates delivered %s', (_, order) => {
  it('keep concurrent edits of different fields of one note', () => {
    const base = new Workspace();
    const note = base.createNote({ title: 'start', tags: ['a'] });
    const [a, b] = replicasOf(base, 2) as [Workspace, Workspace];
    a.updateNote(note.id, { title: 'edited on a' });
    b.updateNote(note.id, { tags: ['a', 'from-b'] });
    b.pinNote(note.id);
    exchange([a, b], order);
    for (const replica of [a, b]) {
      expect(replica.getNote(note.id)).toMatchObject({ title: 'edited on a', tags: ['a', 'from-b'], pinned: true, pinOrder: 0 });
    }
    expect(a.getNote(note.id)).toEqual(b.getNote(note.id));
  });

  it('repair moves that form a task cycle to the same tree, the smaller identifier becoming a root', () => {
    const base = new Workspace();
    const small = base.createTask({ id: 'A-small', title: 'A' });
    const large = base.createTask({ id: 'B-large', title: 'B' });
    const [a, b] = replicasOf(base, 2) as [Workspace, Workspace];
    expect(a.moveTask(small.id, large.id)).toBe(true);
    expect(b.moveTask(large.id, small.id)).toBe(true);
    exchange([a, b], order);
    expect(tree(a)).toEqual([
      ['A', undefined],
      ['B', 'A'],
    ]);
    expect(tree(b)).toEqual(tree(a));
  });

  it('show tasks with equal order keys in the same order', () => {
    const base = new Workspace();
    const parent = base.createTask({ title: 'parent' });
    const [a, b] = replicasOf(base, 2) as [Workspace, Workspace];
    const fromA = a.createTask({ title: 'from a', parentId: parent.id });
    const fromB = b.createTask({ title: 'from b', parentId: parent.id });
    expect(fromA.order).toBe(fromB.order);
    exchange([a, b], order);
    const expected = [fromA, fromB].sort((x, y) => (x.id < y.id ? -1 : 1)).map((t) => t.title);
    expect(a.childTasks(parent.id).map((t) => t.title)).toEqual(expected);
    expect(b.childTasks(parent.id).map((t) => t.title)).toEqual(expected);
  });

  it('show board cards with equal numbers in the same order', () => {
    const base = new Workspace();
    const x = base.createTask({ title: 'x' });
    const y = base.createTask({ title: 'y' });
    const [a, b] = replicasOf(base, 2) as [Workspace, Workspace];
    a.addToBoard(x.id, 'todo');
    b.addToBoard(y.id, 'todo');
    exchange([a, b], order);
    const columnOf = (ws: Workspace): string[] => ws.kanbanTasks().sort(compareKanbanProjection).map((t) => t.title);
    expect(a.kanbanTasks().map((t) => t.kanbanOrder)).toEqual([1024, 1024]);
    expect(columnOf(a)).toEqual(columnOf(b));
    expect(columnOf(a)).toEqual([x, y].sort((p, q) => (p.id < q.id ? -1 : 1)).map((t) => t.title));
  });
});

describe('task graph repair', () => {
  it.each([
    { name: 'no loop', parents: { a: undefined, b: 'a', c: 'b' }, cuts: [] },
    { name: 'two-task loop', parents: { a: 'b', b: 'a' }, cuts: ['a'] },
    { name: 'self loop', parents: { q: 'q' }, cuts: ['q'] },
    { name: 'three-task loop with a tail', parents: { t: 'z', z: 'm', m: 'k', k: 'z' }, cuts: ['k'] },
    { name: 'two separate loops', parents: { d: 'c', c: 'd', b: 'a', a: 'b', e: 'a' }, cuts: ['a', 'c'] },
    { name: 'missing parent ends a walk', parents: { a: 'gone' }, cuts: [] },
  ])('cuts $name', ({ parents, cuts }) => {
    expect(findCycleCuts(new Map(Object.entries(parents)))).toEqual(cuts);
  });

  it('repairs a three-way loop that three replicas make together, identically on all', () => {
    const base = new Workspace();
    for (const id of ['t1', 't2', 't3']) base.createTask({ id, title: id });
    const replicas = replicasOf(base, 3) as [Workspace, Workspace, Workspace];
    // The tree operations refuse deep branches; older builds and raw merges can still make them.
    replicas[0].updateTask('t1', { parentId: 't2' });
    replicas[1].updateTask('t2', { parentId: 't3' });
    replicas[2].updateTask('t3', { parentId: 't1' });
    deliver(replicas[2], replicas[0]);
    deliver(replicas[1], replicas[0]);
    settle(replicas);
    for (const replica of replicas) {
      expect(tree(replica)).toEqual([
        ['t1', undefined],
        ['t2', 't3'],
        ['t3', 't1'],
      ]);
    }
  });

  it('repairs in its own transaction with its own origin', () => {
    const ws = new Workspace();
    const origins: unknown[] = [];
    ws.doc.on('afterTransaction', (tr: Y.Transaction) => origins.push(tr.origin));
    const raw = new Y.Doc();
    const tasks = raw.getMap<Y.Map<unknown>>('tasks');
    raw.transact(() => {
      tasks.set('a', new Y.Map<unknown>([['id', 'a'], ['title', 'a'], ['parentId', 'b']]));
      tasks.set('b', new Y.Map<unknown>([['id', 'b'], ['title', 'b'], ['parentId', 'a']]));
    });
    Y.applyUpdate(ws.doc, Y.encodeStateAsUpdate(raw), 'sync');
    expect(origins).toEqual(['sync', 'task-graph-repair']);
    expect(ws.getTask('a')?.parentId).toBeUndefined();
    expect(ws.getTask('b')?.parentId).toBe('a');
  });

  it('leaves transactions that touch no parent alone', () => {
    const ws = new Workspace();
    const task: Task = ws.createTask({ title: 'x' });
    const origins: unknown[] = [];
    ws.doc.on('afterTransaction', (tr: Y.Transaction) => origins.push(tr.origin));
    ws.updateTask(task.id, { title: 'y' });
    expect(origins).toEqual(['local']);
  });
});
