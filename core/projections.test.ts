import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { compareCalendarProjection, compareKanbanProjection, Workspace, type Task, type TaskStatus } from './workspace';
import { advanceClock, useFreshWorkspace } from './testing/freshWorkspace';

const T0 = Date.parse('2025-06-01T08:00:00.000Z');

let ws: Workspace;
useFreshWorkspace(T0, (fresh) => (ws = fresh));

const advance = advanceClock;
const state = (): Uint8Array => Y.encodeStateAsUpdate(ws.doc);

function column(status: TaskStatus): string[] {
  return ws
    .kanbanTasks()
    .filter((t) => t.status === status)
    .sort(compareKanbanProjection)
    .map((t) => t.title);
}

function day(date: string): string[] {
  return ws
    .calendarTasks()
    .filter((t) => t.due === date)
    .sort(compareCalendarProjection)
    .map((t) => t.title);
}

function card(fields: Partial<Task>): Task {
  return { id: 'X', title: '', kind: 'task', status: 'todo', order: 0, created: 'c', updated: 'u', ...fields };
}

describe('projection orders', () => {
  it.each([
    { name: 'numbered before unnumbered', a: { kanbanOrder: 5e15 }, b: {}, sign: -1 },
    { name: 'numbers ascending', a: { kanbanOrder: 2048 }, b: { kanbanOrder: 1024 }, sign: 1 },
    { name: 'done: later completedAt first', a: { status: 'done', completedAt: '2' }, b: { status: 'done', completedAt: '3' }, sign: 1 },
    { name: 'done: updated when completedAt is absent', a: { status: 'done', updated: '4' }, b: { status: 'done', completedAt: '3' }, sign: -1 },
    { name: 'otherwise created ascending', a: { created: 'b', order: -5 }, b: { created: 'a' }, sign: 1 },
    { name: 'then order', a: { created: 'a', order: 1 }, b: { created: 'a', order: 0 }, sign: 1 },
    { name: 'equal keys: identifier', a: { id: 'B', kanbanOrder: 1024 }, b: { id: 'A', kanbanOrder: 1024 }, sign: 1 },
    { name: 'equal unnumbered: identifier', a: { id: 'A' }, b: { id: 'B' }, sign: -1 },
  ] as Array<{ name: string; a: Partial<Task>; b: Partial<Task>; sign: number }>)('board: $name', ({ a, b, sign }) => {
    expect(Math.sign(compareKanbanProjection(card({ id: 'A', ...a }), card({ id: 'B', ...b })))).toBe(sign);
  });

  it.each([
    { name: 'numbered before unnumbered', a: {}, b: { calendarOrder: 9e15 }, sign: 1 },
    { name: 'doing before todo before done', a: { status: 'todo' }, b: { status: 'doing' }, sign: 1 },
    { name: 'then tree order', a: { order: -1 }, b: { order: 0 }, sign: -1 },
    { name: 'then created', a: { created: 'b' }, b: { created: 'a' }, sign: 1 },
    { name: 'equal keys: identifier', a: { id: 'A', calendarOrder: 3 }, b: { id: 'B', calendarOrder: 3 }, sign: -1 },
  ] as Array<{ name: string; a: Partial<Task>; b: Partial<Task>; sign: number }>)('calendar: $name', ({ a, b, sign }) => {
    expect(Math.sign(compareCalendarProjection(card({ id: 'A', ...a }), card({ id: 'B', ...b })))).toBe(sign);
  });
});

describe('board', () => {
  function tasks(...titles: string[]): Task[] {
    return titles.map((title) => {
      advance(1);
      return ws.createTask({ title });
    });
  }

  it('puts a card last in To do and first in Done when no place is given', () => {
    const [a, b, c, d] = tasks('a', 'b', 'c', 'd') as [Task, Task, Task, Task];
    expect(ws.addToBoard(a.id, 'todo')).toBe(true);
    expect(ws.addToBoard(b.id, 'todo')).toBe(true);
    ws.addToBoard(c.id, 'done');
    ws.addToBoard(d.id, 'done');
    expect([column('todo'), column('done')]).toEqual([
      ['a', 'b'],
      ['d', 'c'],
    ]);
    expect(ws.getTask(d.id)).toMatchObject({ onBoard: true, status: 'done', prevStatus: 'todo' });
  });

  it('takes any task: a subtask and an iteration', () => {
    const root = ws.createTask({ title: 'root' });
    const sub = ws.createTask({ title: 'sub', parentId: root.id });
    const cycle = ws.createTask({ title: 'cycle' });
    ws.convertToCycle(cycle.id, { label: 'It', count: 2 });
    const iteration = ws.childTasks(cycle.id)[0] as Task;
    expect(ws.addToBoard(sub.id, 'doing')).toBe(true);
    expect(ws.addToBoard(iteration.id, 'doing')).toBe(true);
    expect(column('doing')).toEqual(['sub', 'It 1']);
  });

  it('renumbers the destination column without stamping any card but the moved one', () => {
    const cards = tasks('a', 'b', 'c', 'd');
    for (const t of cards) ws.addToBoard(t.id, 'todo');
    const before = new Map(ws.listTasks().map((t) => [t.id, t.updated]));
    advance(60_000);
    const [a, , c, d] = cards as [Task, Task, Task, Task];
    expect(ws.moveKanbanTask(d.id, 'todo', { id: a.id, position: 'after' })).toBe(true);
    expect(column('todo')).toEqual(['a', 'd', 'b', 'c']);
    const after = ws.kanbanTasks().sort(compareKanbanProjection);
    expect(after.map((t) => t.kanbanOrder)).toEqual([1024, 2048, 3072, 4096]);
    expect(after.filter((t) => t.updated !== before.get(t.id)).map((t) => t.title)).toEqual(['d']);
    ws.moveKanbanTask(a.id, 'todo', c.id);
    expect(column('todo')).toEqual(['d', 'b', 'a', 'c']);
  });

  it.each([
    { place: { id: 'c', position: 'after' as const }, order: ['a', 'b', 'c', 'x'] },
    { place: { id: 'a', position: 'before' as const }, order: ['x', 'a', 'b', 'c'] },
    { place: { id: 'elsewhere', position: 'before' as const }, order: ['a', 'b', 'c', 'x'] },
    { place: 'b', order: ['a', 'x', 'b', 'c'] },
    { place: undefined, order: ['a', 'b', 'c', 'x'] },
  ])('resolves the place $place', ({ place, order }) => {
    for (const id of ['a', 'b', 'c', 'x']) {
      advance(1);
      ws.createTask({ id, title: id });
      ws.addToBoard(id, id === 'x' ? 'doing' : 'todo');
    }
    ws.createTask({ id: 'elsewhere', title: 'elsewhere' });
    ws.addToBoard('elsewhere', 'done');
    expect(ws.moveKanbanTask('x', 'todo', place)).toBe(true);
    expect(column('todo')).toEqual(order);
  });

  it('records the status a card was finished from, and unticking returns there', () => {
    const [a, b] = tasks('a', 'b') as [Task, Task];
    ws.addToBoard(a.id, 'doing');
    ws.moveKanbanTask(a.id, 'done');
    expect(ws.getTask(a.id)).toMatchObject({ status: 'done', prevStatus: 'doing', completedAt: expect.any(String) });
    ws.toggleTaskDone(a.id);
    expect(ws.getTask(a.id)?.status).toBe('doing');
    expect(ws.getTask(a.id)?.completedAt).toBeUndefined();
    ws.updateTask(b.id, { status: 'done' });
    ws.toggleTaskDone(b.id);
    expect(ws.getTask(b.id)?.status).toBe('todo');
  });

  it('lands a task ticked anywhere at the top of Done, and ticks an off-board task without numbering it', () => {
    const [a, b, c] = tasks('a', 'b', 'c') as [Task, Task, Task];
    ws.addToBoard(a.id, 'done');
    ws.addToBoard(b.id, 'todo');
    ws.toggleTaskDone(b.id);
    expect(column('done')).toEqual(['b', 'a']);
    ws.setTaskStatus(c.id, 'done');
    expect(ws.getTask(c.id)).toMatchObject({ status: 'done', prevStatus: 'todo' });
    expect(ws.getTask(c.id)?.kanbanOrder).toBeUndefined();
  });

  it('changes the status of an archived task that keeps its board flag', () => {
    const [a] = tasks('a') as [Task];
    ws.addToBoard(a.id, 'todo');
    ws.archiveTask(a.id);
    ws.setTaskStatus(a.id, 'doing');
    expect(ws.getTask(a.id)?.status).toBe('doing');
  });

  it('hides archived and trashed cards but keeps their flag, and takes a card off', () => {
    const [a, b, c] = tasks('a', 'b', 'c') as [Task, Task, Task];
    for (const t of [a, b, c]) ws.addToBoard(t.id, 'todo');
    ws.archiveTask(a.id);
    ws.trashTask(b.id);
    ws.removeFromBoard(c.id);
    expect(ws.kanbanTasks()).toEqual([]);
    ws.unarchiveTask(a.id);
    expect(column('todo')).toEqual(['a']);
    expect(ws.tasks.get(c.id)?.has('onBoard')).toBe(false);
  });

  it.each([
    ['an archived task', (t: Task) => ws.archiveTask(t.id)],
    ['a trashed task', (t: Task) => ws.trashTask(t.id)],
  ])('refuses to put %s on the board', (_, hide) => {
    const [a] = tasks('a') as [Task];
    hide(a);
    const before = state();
    expect(ws.addToBoard(a.id, 'todo')).toBe(false);
    expect(ws.moveKanbanTask(a.id, 'todo')).toBe(false);
    expect(state()).toEqual(before);
  });

  it('refuses to move a card that is not on the board', () => {
    const [a] = tasks('a') as [Task];
    expect(ws.moveKanbanTask(a.id, 'done')).toBe(false);
    expect(ws.getTask(a.id)?.status).toBe('todo');
  });
});

describe('calendar', () => {
  it('lists dated tasks that are not trashed, archived ones included', () => {
    const [a, b, c] = ['a', 'b', 'c'].map((title) => ws.createTask({ title, due: '2025-06-02' })) as [Task, Task, Task];
    ws.createTask({ title: 'undated' });
    ws.archiveTask(b.id);
    ws.trashTask(c.id);
    expect(ws.calendarTasks().map((t) => t.id).sort()).toEqual([a.id, b.id].sort());
  });

  it('places a task within a day and renumbers the day without stamping others', () => {
    const [a, b, c] = ['a', 'b', 'c'].map((title) => ws.createTask({ title, due: '2025-06-02' })) as [Task, Task, Task];
    ws.setTaskStatus(c.id, 'doing');
    const archived = ws.createTask({ title: 'archived', due: '2025-06-02', status: 'done' });
    ws.archiveTask(archived.id);
    const moving = ws.createTask({ title: 'm' });
    expect(day('2025-06-02')).toEqual(['c', 'a', 'b', 'archived']);
    advance(60_000);
    expect(ws.moveCalendarTask(moving.id, '2025-06-02', { id: a.id, position: 'after' })).toBe(true);
    expect(day('2025-06-02')).toEqual(['c', 'a', 'm', 'b', 'archived']);
    const tasks = ws.calendarTasks().sort(compareCalendarProjection);
    expect(tasks.map((t) => t.calendarOrder)).toEqual([1024, 2048, 3072, 4096, 5120]);
    expect(tasks.filter((t) => t.updated !== '2025-06-01T08:00:00.000Z').map((t) => t.title)).toEqual(['m']);
    expect(ws.getTask(moving.id)?.order).toBe(moving.order);
    expect(ws.moveCalendarTask(b.id, '2025-06-02')).toBe(true);
    expect(day('2025-06-02')).toEqual(['c', 'a', 'm', 'archived', 'b']);
  });

  it.each([
    ['a cycle', () => {
      const cycle = ws.createTask();
      ws.convertToCycle(cycle.id, { label: 'x', count: 1 });
      return cycle.id;
    }],
    ['an archived task', () => {
      const t = ws.createTask({ due: '2025-06-02' });
      ws.archiveTask(t.id);
      return t.id;
    }],
    ['a trashed task', () => {
      const t = ws.createTask({ due: '2025-06-02' });
      ws.trashTask(t.id);
      return t.id;
    }],
  ])('refuses to date %s', (_, make) => {
    const id = make();
    const before = state();
    expect(ws.moveCalendarTask(id, '2025-06-03')).toBe(false);
    expect(state()).toEqual(before);
  });

  it('refuses a date that is not a calendar day', () => {
    const t = ws.createTask();
    expect(ws.moveCalendarTask(t.id, '2025-06-03T00:00:00.000Z')).toBe(false);
    expect(ws.getTask(t.id)?.due).toBeUndefined();
  });

  it('offers live ordinary leaves, then each cycle’s first open undated iteration', () => {
    const root = ws.createTask({ title: 'root' });
    ws.createTask({ title: 'leaf', parentId: root.id });
    const trashedChildParent = ws.createTask({ title: 'parent of trashed' });
    ws.trashTask(ws.createTask({ title: 'gone', parentId: trashedChildParent.id }).id);
    ws.createTask({ title: 'dated', due: '2025-06-09' });
    ws.createTask({ title: 'finished', status: 'done' });
    const cycle = ws.createTask({ title: 'cycle' });
    ws.convertToCycle(cycle.id, { label: 'It', count: 5 });
    const its = ws.childTasks(cycle.id);
    ws.setTaskStatus((its[0] as Task).id, 'done');
    ws.setTaskStatus((its[1] as Task).id, 'done');
    ws.moveCalendarTask((its[2] as Task).id, '2025-06-04');
    expect(ws.leafTasks().map((t) => t.title).sort()).toEqual(['dated', 'finished', 'leaf', 'parent of trashed']);
    expect(ws.calendarUnscheduledTasks().map((t) => t.title)).toEqual(['leaf', 'parent of trashed', 'It 4']);
  });
});

describe('board clean-up', () => {
  it('drops the flag from subtasks and cycles only, once per space', () => {
    const root = ws.createTask({ title: 'root', onBoard: true });
    const sub = ws.createTask({ title: 'sub', parentId: root.id, onBoard: true });
    const cycle = ws.createTask({ title: 'cycle', onBoard: true });
    ws.convertToCycle(cycle.id, { label: 'x', count: 1 });
    expect(ws.runMigrations().changed).toBe(2);
    expect([root, sub, cycle].map((t) => ws.getTask(t.id)?.onBoard)).toEqual([true, undefined, undefined]);
    expect(ws.meta.get('boardTakesAnyTask')).toBe(true);
    ws.updateTask(sub.id, { onBoard: true });
    expect(ws.runMigrations().changed).toBe(0);
    expect(ws.getTask(sub.id)?.onBoard).toBe(true);
  });
});
