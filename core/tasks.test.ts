import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { isDescendant } from './tasks';
import { Workspace, TaskRuleError, type Task, type WorkspaceDoc } from './workspace';
import { advanceClock, useFreshWorkspace } from './testing/freshWorkspace';

const T0 = Date.parse('2025-03-01T09:00:00.000Z');
const HOUR = 3_600_000;
const DAY_AND_A_BIT = 24 * HOUR + 1;

let ws: Workspace;
useFreshWorkspace(T0, (fresh) => (ws = fresh));

const advance = advanceClock;
const state = (): Uint8Array => Y.encodeStateAsUpdate(ws.doc);
const titles = (tasks: Task[]): string[] => tasks.map((t) => t.title);

/** A small tree: root R with subtask S, a cycle C with two iterations, projects P (live), A (archived), X (trashed). */
function seed() {
  const P = ws.createProject({ name: 'P' });
  const A = ws.createProject({ name: 'A' });
  const X = ws.createProject({ name: 'X' });
  const R = ws.createTask({ title: 'R', projectId: P.id });
  const S = ws.createTask({ title: 'S', parentId: R.id });
  const C = ws.createTask({ title: 'C', projectId: P.id });
  ws.convertToCycle(C.id, { label: 'Set', count: 2 });
  const [I1] = ws.childTasks(C.id) as [Task, Task];
  const free = ws.createTask({ title: 'free' });
  ws.archiveProject(A.id);
  ws.trashProject(X.id);
  return { P, A, X, R, S, C, I1, free };
}

describe('createTask rules', () => {
  it.each([
    { rule: 'missing parent', init: () => ({ parentId: 'nope' }), message: 'Parent task does not exist' },
    { rule: 'under an iteration', init: (s: ReturnType<typeof seed>) => ({ parentId: s.I1.id }), message: 'A cycle iteration cannot contain subtasks' },
    { rule: 'plain task under a cycle', init: (s: ReturnType<typeof seed>) => ({ parentId: s.C.id }), message: 'A legacy cycle can contain only its iterations' },
    { rule: 'under a subtask', init: (s: ReturnType<typeof seed>) => ({ parentId: s.S.id }), message: 'A subtask cannot contain another subtask' },
    { rule: 'other project than the parent', init: (s: ReturnType<typeof seed>) => ({ parentId: s.R.id, projectId: s.A.id }), message: 'A task branch must belong to one project' },
    { rule: 'missing project', init: () => ({ projectId: 'nope' }), message: 'Project does not exist' },
    { rule: 'archived project', init: (s: ReturnType<typeof seed>) => ({ projectId: s.A.id }), message: 'Project is not active' },
    { rule: 'trashed project', init: (s: ReturnType<typeof seed>) => ({ projectId: s.X.id }), message: 'Project is not active' },
    { rule: 'iteration outside a cycle', init: (s: ReturnType<typeof seed>) => ({ kind: 'iteration' as const, parentId: s.R.id }), message: 'An iteration can exist only inside a cycle' },
    { rule: 'root iteration', init: () => ({ kind: 'iteration' as const }), message: 'An iteration can exist only inside a cycle' },
  ])('refuses $rule with "$message" and writes nothing', ({ init, message }) => {
    const s = seed();
    const before = state();
    let error: unknown;
    try {
      ws.createTask({ title: 'new', ...init(s) });
    } catch (thrown) {
      error = thrown;
    }
    expect(error).toBeInstanceOf(TaskRuleError);
    expect((error as Error).message).toBe(message);
    expect(state()).toEqual(before);
  });

  it('accepts an iteration under a cycle and a subtask inheriting its project', () => {
    const s = seed();
    expect(ws.createTask({ kind: 'iteration', parentId: s.C.id }).projectId).toBe(s.P.id);
    expect(ws.createTask({ parentId: s.R.id, projectId: s.P.id }).projectId).toBe(s.P.id);
  });
});

describe('createTask', () => {
  it('fills defaults and keeps given fields', () => {
    const task = ws.createTask({ title: 'T', due: '2025-03-02', onBoard: true, prevStatus: 'doing' });
    expect(task).toEqual({
      id: expect.stringMatching(/^[0-9A-Z]{26}$/),
      title: 'T',
      kind: 'task',
      status: 'todo',
      order: 0,
      created: '2025-03-01T09:00:00.000Z',
      updated: '2025-03-01T09:00:00.000Z',
      due: '2025-03-02',
      onBoard: true,
      prevStatus: 'doing',
    });
  });

  it('counts order among siblings of the same parent and project', () => {
    const P = ws.createProject();
    const root = ws.createTask();
    expect(ws.createTask({ parentId: root.id }).order).toBe(0);
    ws.updateTask(ws.createTask({ parentId: root.id }).id, { order: 5000 });
    expect(ws.createTask({ parentId: root.id }).order).toBe(6024);
    expect(ws.createTask({ projectId: P.id }).order).toBe(0);
    expect(ws.createTask().order).toBe(1024);
    expect(ws.createTask({ order: -7 }).order).toBe(-7);
  });

  it.each([
    { init: { status: 'done' as const }, completedAt: '2025-03-01T09:00:00.000Z' },
    { init: { status: 'done' as const, completedAt: '2024-01-01T00:00:00.000Z' }, completedAt: '2024-01-01T00:00:00.000Z' },
    { init: { status: 'doing' as const, completedAt: '2024-01-01T00:00:00.000Z' }, completedAt: undefined },
  ])('sets completedAt only for a done task: $init', ({ init, completedAt }) => {
    expect(ws.createTask(init).completedAt).toBe(completedAt);
  });
});

describe('updateTask', () => {
  it('writes the patch with a stamp and deletes absent fields', () => {
    const task = ws.createTask({ title: 'a', due: '2025-03-05' });
    advance(1000);
    ws.updateTask(task.id, { title: 'b', due: undefined });
    expect(ws.getTask(task.id)).toEqual({ ...task, title: 'b', due: undefined, updated: '2025-03-01T09:00:01.000Z' });
    expect(ws.tasks.get(task.id)?.has('due')).toBe(false);
  });

  it('sets completedAt on a change to done and removes it on any other change', () => {
    const task = ws.createTask();
    advance(1000);
    ws.updateTask(task.id, { status: 'done' });
    expect(ws.getTask(task.id)?.completedAt).toBe('2025-03-01T09:00:01.000Z');
    advance(1000);
    ws.updateTask(task.id, { status: 'done', title: 'same status' });
    expect(ws.getTask(task.id)?.completedAt).toBe('2025-03-01T09:00:01.000Z');
    ws.updateTask(task.id, { status: 'doing' });
    expect(ws.getTask(task.id)?.completedAt).toBeUndefined();
  });

  it('keeps only the editable fields of an iteration and writes nothing when none is left', () => {
    const s = seed();
    const before = ws.getTask(s.I1.id);
    advance(1000);
    ws.updateTask(s.I1.id, { title: 'renamed', order: 99, parentId: s.R.id });
    expect(ws.getTask(s.I1.id)).toEqual(before);
    ws.updateTask(s.I1.id, { title: 'renamed', due: '2025-04-01', onBoard: true });
    expect(ws.getTask(s.I1.id)).toMatchObject({ title: before?.title, due: '2025-04-01', onBoard: true });
  });

  it('drops a parent that is an iteration, or a cycle for a non-iteration', () => {
    const s = seed();
    ws.updateTask(s.free.id, { parentId: s.I1.id });
    ws.updateTask(s.free.id, { parentId: s.C.id, title: 'kept' });
    expect(ws.getTask(s.free.id)?.title).toBe('kept');
    expect(ws.tasks.get(s.free.id)?.has('parentId')).toBe(false);
  });

  it('writes nothing for an empty patch', () => {
    const task = ws.createTask();
    const before = state();
    ws.updateTask(task.id, {});
    expect(state()).toEqual(before);
  });
});

describe('moveTask', () => {
  it.each([
    { move: 'onto its own descendant', args: (s: ReturnType<typeof seed>) => [s.R.id, s.S.id] as const },
    { move: 'onto itself', args: (s: ReturnType<typeof seed>) => [s.R.id, s.R.id] as const },
    { move: 'a task with children under another root', args: (s: ReturnType<typeof seed>) => [s.R.id, s.free.id] as const },
    { move: 'an iteration', args: (s: ReturnType<typeof seed>) => [s.I1.id, null] as const },
    { move: 'under an iteration', args: (s: ReturnType<typeof seed>) => [s.free.id, s.I1.id] as const },
    { move: 'under a cycle', args: (s: ReturnType<typeof seed>) => [s.free.id, s.C.id] as const },
    { move: 'under a subtask', args: (s: ReturnType<typeof seed>) => [s.free.id, s.S.id] as const },
    { move: 'under a missing parent', args: () => ['x', 'nope'] as const },
    { move: 'a missing task', args: () => ['nope', null] as const },
    { move: 'into a trashed project', args: (s: ReturnType<typeof seed>) => [s.free.id, null, null, s.X.id] as const },
    { move: 'into an archived project', args: (s: ReturnType<typeof seed>) => [s.free.id, null, null, s.A.id] as const },
    { move: 'into a missing project', args: (s: ReturnType<typeof seed>) => [s.free.id, null, null, 'nope'] as const },
  ])('refuses $move and changes nothing', ({ args }) => {
    const s = seed();
    const before = state();
    const [id, parent, beforeId, project] = args(s) as readonly [string, string | null, string?, string?];
    expect(ws.moveTask(id, parent, beforeId, project)).toBe(false);
    expect(state()).toEqual(before);
  });

  it('reorders among the roots of the destination project', () => {
    const P = ws.createProject();
    const [a, b, c] = ['a', 'b', 'c'].map((title) => ws.createTask({ title, projectId: P.id })) as [Task, Task, Task];
    ws.createTask({ title: 'elsewhere' });
    expect(ws.moveTask(c.id, null, a.id)).toBe(true);
    expect(titles(ws.projectTasks(P.id))).toEqual(['c', 'a', 'b']);
    expect(ws.getTask(c.id)?.order).toBe(-1024);
    expect(ws.moveTask(a.id, null)).toBe(true);
    expect(titles(ws.projectTasks(P.id))).toEqual(['c', 'b', 'a']);
    expect(b.order).toBe(1024);
  });

  it('makes a root a subtask, taking the parent project, and back to a root of a named project', () => {
    const s = seed();
    expect(ws.moveTask(s.free.id, s.R.id)).toBe(true);
    expect(ws.getTask(s.free.id)).toMatchObject({ parentId: s.R.id, projectId: s.P.id, order: 1024 });
    expect(ws.moveTask(s.free.id, null, undefined, null)).toBe(true);
    expect(ws.getTask(s.free.id)?.parentId).toBeUndefined();
    expect(ws.getTask(s.free.id)?.projectId).toBeUndefined();
    expect(ws.tasks.get(s.free.id)?.has('parentId')).toBe(false);
  });

  it('moves a cycle with its iterations to another project', () => {
    const s = seed();
    const Q = ws.createProject();
    expect(ws.moveTask(s.C.id, null, undefined, Q.id)).toBe(true);
    expect(ws.childTasks(s.C.id).map((t) => t.projectId)).toEqual([Q.id, Q.id]);
    expect(ws.getTask(s.C.id)?.projectId).toBe(Q.id);
  });

  it('moveTaskToProject makes the task a root at the end of the project with its branch', () => {
    const s = seed();
    const Q = ws.createProject();
    ws.createTask({ projectId: Q.id, order: 500 });
    expect(ws.moveTaskToProject(s.R.id, Q.id)).toBe(true);
    expect(ws.getTask(s.R.id)).toMatchObject({ projectId: Q.id, order: 1524 });
    expect(ws.getTask(s.S.id)?.projectId).toBe(Q.id);
    expect(ws.moveTaskToProject(s.S.id, null)).toBe(true);
    expect(ws.getTask(s.S.id)).toMatchObject({ order: 1024 });
    expect(ws.tasks.get(s.S.id)?.has('parentId')).toBe(false);
    expect(ws.tasks.get(s.S.id)?.has('projectId')).toBe(false);
  });

  it.each([
    { what: 'an iteration', args: (s: ReturnType<typeof seed>) => [s.I1.id, s.P.id] },
    { what: 'into a missing project', args: (s: ReturnType<typeof seed>) => [s.R.id, 'nope'] },
    { what: 'into an archived project', args: (s: ReturnType<typeof seed>) => [s.R.id, s.A.id] },
    { what: 'into a trashed project', args: (s: ReturnType<typeof seed>) => [s.R.id, s.X.id] },
    { what: 'a missing task', args: () => ['nope', null] },
  ])('moveTaskToProject refuses $what', ({ args }) => {
    const s = seed();
    const before = state();
    const [id, project] = args(s) as [string, string | null];
    expect(ws.moveTaskToProject(id, project)).toBe(false);
    expect(state()).toEqual(before);
  });
});

describe('isDescendant', () => {
  it('follows parents upwards and stops in a loop of damaged data', () => {
    const s = seed();
    expect(ws.isDescendant(s.S.id, s.R.id)).toBe(true);
    expect(ws.isDescendant(s.R.id, s.S.id)).toBe(false);
    expect(ws.isDescendant(s.R.id, s.R.id)).toBe(false);
    // A loop as damaged data could hold it, in a bare document without the repair.
    const tasks = new Y.Doc().getMap<Y.Map<unknown>>('tasks');
    tasks.set('a', new Y.Map<unknown>([['id', 'a'], ['parentId', 'b']]));
    tasks.set('b', new Y.Map<unknown>([['id', 'b'], ['parentId', 'a']]));
    const damaged = { tasks } as unknown as WorkspaceDoc;
    expect(isDescendant(damaged, 'a', 'b')).toBe(true);
    expect(isDescendant(damaged, 'a', 'elsewhere')).toBe(false);
  });
});

describe('cycles', () => {
  it('converts a plain childless root, rounding the count down', () => {
    const P = ws.createProject();
    const task = ws.createTask({ title: 'Gym', projectId: P.id });
    expect(ws.convertToCycle(task.id, { label: 'Set', count: 3.7 })).toBe(true);
    expect(ws.getTask(task.id)).toMatchObject({ kind: 'cycle', title: 'Gym', cycle: { label: 'Set', count: 3 } });
    expect(ws.childTasks(task.id).map((t) => [t.title, t.order, t.kind, t.projectId])).toEqual([
      ['Set 1', 1024, 'iteration', P.id],
      ['Set 2', 2048, 'iteration', P.id],
      ['Set 3', 3072, 'iteration', P.id],
    ]);
  });

  it.each([
    ['a subtask', (s: ReturnType<typeof seed>) => s.S.id],
    ['a task with children', (s: ReturnType<typeof seed>) => s.R.id],
    ['a cycle', (s: ReturnType<typeof seed>) => s.C.id],
    ['an iteration', (s: ReturnType<typeof seed>) => s.I1.id],
    ['a missing task', () => 'nope'],
  ])('refuses to convert %s', (_, pick) => {
    const s = seed();
    const before = state();
    expect(ws.convertToCycle(pick(s), { label: 'x', count: 2 })).toBe(false);
    expect(state()).toEqual(before);
  });

  it('refuses a task whose only child is trashed', () => {
    const root = ws.createTask();
    ws.trashTask(ws.createTask({ parentId: root.id }).id);
    expect(ws.convertToCycle(root.id, { label: 'x', count: 1 })).toBe(false);
  });

  it('keeps the count of a new cycle within 1 … 500', () => {
    const [a, b] = [ws.createTask(), ws.createTask()];
    ws.convertToCycle(a.id, { label: 'x', count: 0.5 });
    ws.convertToCycle(b.id, { label: 'x', count: 1e9 });
    expect([ws.childTasks(a.id).length, ws.childTasks(b.id).length]).toEqual([1, 500]);
  });

  function tenIterations(): { cycle: Task; iterations: Task[] } {
    const cycle = ws.createTask({ title: 'Reps' });
    ws.convertToCycle(cycle.id, { label: 'Rep', count: 10 });
    return { cycle, iterations: ws.childTasks(cycle.id) };
  }

  it.each([
    { used: 'done', patch: { status: 'done' as const } },
    { used: 'dated', patch: { due: '2025-03-10' } },
    { used: 'archived', patch: { archivedAt: '2025-03-01T00:00:00.000Z' } },
  ])('refuses to drop a $used iteration', ({ patch }) => {
    const { cycle, iterations } = tenIterations();
    ws.updateTask((iterations[5] as Task).id, patch);
    const before = state();
    expect(ws.updateCycle(cycle.id, { label: 'Rep', count: 4 })).toBe(false);
    expect(state()).toEqual(before);
    expect(ws.updateCycle(cycle.id, { label: 'Rep', count: 6 })).toBe(true);
    expect(titles(ws.childTasks(cycle.id))).toEqual(['Rep 1', 'Rep 2', 'Rep 3', 'Rep 4', 'Rep 5', 'Rep 6']);
    expect(ws.getTask((iterations[6] as Task).id)).toBeUndefined();
  });

  it('relabels, renumbers and grows up to 500', () => {
    const { cycle, iterations } = tenIterations();
    ws.tasks.get((iterations[0] as Task).id)?.set('order', 99999);
    advance(1000);
    expect(ws.updateCycle(cycle.id, { label: '  Lap ', count: 600 })).toBe(true);
    const after = ws.childTasks(cycle.id);
    expect(after).toHaveLength(500);
    expect(after.slice(0, 2).map((t) => [t.title, t.order])).toEqual([
      ['Lap 1', 1024],
      ['Lap 2', 2048],
    ]);
    expect(after[0]?.id).toBe(iterations[1]?.id);
    expect(after[499]).toMatchObject({ title: 'Lap 500', order: 500 * 1024, kind: 'iteration' });
    expect(ws.getTask(cycle.id)).toMatchObject({ cycle: { label: 'Lap', count: 500 }, updated: '2025-03-01T09:00:01.000Z' });
  });

  it.each([
    { what: 'an empty label', id: 'cycle', shape: { label: '  ', count: 3 } },
    { what: 'a plain task', id: 'plain', shape: { label: 'x', count: 3 } },
    { what: 'a missing cycle', id: 'nope', shape: { label: 'x', count: 3 } },
  ])('refuses $what', ({ id, shape }) => {
    const { cycle } = tenIterations();
    ws.createTask({ id: 'plain' });
    const before = state();
    expect(ws.updateCycle(id === 'cycle' ? cycle.id : id, shape)).toBe(false);
    expect(state()).toEqual(before);
  });
});

describe('progress', () => {
  it('counts every live descendant; an archived or trashed child hides its branch', () => {
    const root = ws.createTask();
    const parents = [ws.createTask({ parentId: root.id }), ws.createTask({ parentId: root.id })];
    // Older builds could leave deeper branches; every walk handles any depth.
    const deep = ws.createTask({ id: 'deep' });
    ws.updateTask(deep.id, { parentId: parents[0]?.id, status: 'done' });
    ws.createTask({ id: 'deeper' });
    ws.updateTask('deeper', { parentId: deep.id });
    ws.updateTask(parents[1]?.id ?? '', { status: 'done' });
    expect(ws.taskProgress(root.id)).toEqual({ done: 2, total: 4 });
    ws.archiveTask(deep.id);
    expect(ws.taskProgress(root.id)).toEqual({ done: 1, total: 2 });
    expect(ws.taskProgress('nope')).toEqual({ done: 0, total: 0 });
  });

  it('counts the live tasks of a project at every depth and kind', () => {
    const s = seed();
    ws.setTaskStatus(s.S.id, 'done');
    ws.trashTask(s.free.id);
    expect(ws.projectProgress(s.P.id)).toEqual({ done: 1, total: 5 });
  });
});

describe('archive, trash and purge of branches', () => {
  it('marks a whole branch with one timestamp and lists one row per branch', () => {
    const s = seed();
    ws.trashTask(s.R.id);
    advance(1000);
    ws.archiveTask(s.C.id);
    expect([ws.getTask(s.R.id)?.deletedAt, ws.getTask(s.S.id)?.deletedAt]).toEqual(['2025-03-01T09:00:00.000Z', '2025-03-01T09:00:00.000Z']);
    expect(ws.trashRoots().map((t) => t.id)).toEqual([s.R.id]);
    expect(ws.archiveRoots().map((t) => t.id)).toEqual([s.C.id]);
    ws.restoreTask(s.R.id);
    ws.unarchiveTask(s.C.id);
    expect(ws.listTasks().filter((t) => t.deletedAt ?? t.archivedAt)).toEqual([]);
  });

  it('lists an archived subtask of a live root, and an archived branch inside the trash only there', () => {
    const s = seed();
    ws.archiveTask(s.S.id);
    expect(ws.archiveRoots().map((t) => t.id)).toEqual([s.S.id]);
    ws.trashTask(s.R.id);
    expect(ws.archiveRoots()).toEqual([]);
    ws.restoreTask(s.R.id);
    ws.archiveTask(s.R.id);
    ws.trashTask(s.S.id);
    expect(ws.trashRoots().map((t) => t.id)).toEqual([s.S.id]);
    expect(ws.archiveRoots().map((t) => t.id)).toEqual([s.R.id]);
  });

  it('purges a branch, clearing note links to it', () => {
    const s = seed();
    const note = ws.createNote({ title: 'linked' });
    ws.updateNote(note.id, { linkedTaskId: s.S.id });
    const other = ws.createNote({ title: 'other' });
    ws.updateNote(other.id, { linkedTaskId: s.free.id });
    ws.purgeTask(s.R.id);
    expect([ws.getTask(s.R.id), ws.getTask(s.S.id)]).toEqual([undefined, undefined]);
    expect(ws.getNote(note.id)?.linkedTaskId).toBeUndefined();
    expect(ws.getNote(other.id)?.linkedTaskId).toBe(s.free.id);
  });

  it('purges trash roots strictly older than 30 days', () => {
    const s = seed();
    ws.trashTask(s.R.id);
    advance(1000);
    ws.trashTask(s.free.id);
    advance(30 * 24 * HOUR);
    ws.purgeExpiredTasks();
    expect([ws.getTask(s.R.id), ws.getTask(s.S.id)]).toEqual([undefined, undefined]);
    expect(ws.getTask(s.free.id)).toBeDefined();
  });

  it('purges every expired branch in one change, a trash root inside another branch included', () => {
    // top (trashed) > middle (live, from an older build) > inner (trashed, a trash root of its own).
    const top = ws.createTask({ id: 'top' });
    const middle = ws.createTask({ id: 'middle', parentId: top.id });
    const inner = ws.createTask({ id: 'inner' });
    ws.updateTask(inner.id, { parentId: middle.id });
    const leaf = ws.createTask({ id: 'leaf' });
    ws.updateTask(leaf.id, { parentId: inner.id });
    const second = ws.createTask({ id: 'second' });
    const fresh = ws.createTask({ id: 'fresh' });
    const links = ['top', 'leaf', 'second', 'fresh'].map((id) => {
      const note = ws.createNote({ title: id });
      ws.updateNote(note.id, { linkedTaskId: id });
      return note.id;
    });
    ws.trashTask(inner.id);
    ws.trashTask(second.id);
    ws.trashTask(top.id);
    ws.restoreTask(middle.id);
    ws.tasks.get(inner.id)?.set('deletedAt', ws.getTask(top.id)!.deletedAt);
    expect(ws.trashRoots().map((t) => t.id).sort()).toEqual(['inner', 'second', 'top']);
    advance(30 * 24 * HOUR + 1);
    ws.trashTask(fresh.id);
    let changes = 0;
    ws.doc.on('afterTransaction', () => changes++);
    ws.purgeExpiredTasks();
    expect(changes).toBe(1);
    expect(ws.listTasks().map((t) => t.id)).toEqual(['fresh']);
    expect(links.map((id) => ws.getNote(id)?.linkedTaskId)).toEqual([undefined, undefined, undefined, 'fresh']);
  });
});

describe('archiveCompletedBranches', () => {
  function finishedBranch(): { root: Task; sub: Task } {
    const root = ws.createTask({ title: 'root' });
    const sub = ws.createTask({ title: 'sub', parentId: root.id });
    ws.setTaskStatus(sub.id, 'done');
    ws.setTaskStatus(root.id, 'done');
    return { root, sub };
  }

  it('archives a branch a day after its last tick', () => {
    const { root, sub } = finishedBranch();
    advance(23 * HOUR);
    expect(ws.archiveCompletedBranches()).toBe(0);
    ws.updateTask(root.id, { title: 'renamed does not restart the wait' });
    advance(HOUR);
    expect(ws.archiveCompletedBranches()).toBe(0);
    advance(1);
    expect(ws.archiveCompletedBranches()).toBe(1);
    expect([ws.getTask(root.id)?.archivedAt, ws.getTask(sub.id)?.archivedAt]).toEqual([
      '2025-03-02T09:00:00.001Z',
      '2025-03-02T09:00:00.001Z',
    ]);
  });

  it.each([
    ['an unticked subtask', (b: { sub: Task }) => ws.setTaskStatus(b.sub.id, 'todo')],
    ['a later tick on a subtask', (b: { sub: Task }) => (ws.setTaskStatus(b.sub.id, 'todo'), advance(HOUR), ws.setTaskStatus(b.sub.id, 'done'))],
  ])('keeps a branch after %s', (_, change) => {
    const branch = finishedBranch();
    advance(10 * HOUR);
    change(branch);
    advance(14 * HOUR + 1);
    expect(ws.archiveCompletedBranches()).toBe(0);
  });

  it('ignores trashed children and leaves finished subtasks of a live branch', () => {
    const root = ws.createTask();
    const open = ws.createTask({ parentId: root.id });
    const done = ws.createTask({ parentId: root.id, status: 'done' });
    ws.setTaskStatus(root.id, 'done');
    advance(25 * HOUR);
    expect(ws.archiveCompletedBranches()).toBe(0);
    ws.trashTask(open.id);
    expect(ws.archiveCompletedBranches()).toBe(1);
    expect(ws.getTask(done.id)?.archivedAt).toBeDefined();
  });

  it('archives several finished branches in one pass, each whole, and leaves the rest', () => {
    const first = finishedBranch();
    const open = ws.createTask({ title: 'open' });
    const openSub = ws.createTask({ title: 'open sub', parentId: open.id, status: 'done' });
    const second = finishedBranch();
    advance(DAY_AND_A_BIT);
    expect(ws.archiveCompletedBranches()).toBe(2);
    const archived = ws.listTasks().filter((t) => t.archivedAt !== undefined).map((t) => t.id);
    expect(archived.sort()).toEqual([first.root.id, first.sub.id, second.root.id, second.sub.id].sort());
    expect([ws.getTask(open.id)?.archivedAt, ws.getTask(openSub.id)?.archivedAt]).toEqual([undefined, undefined]);
  });

  it('uses updated as the tick of tasks finished before completedAt existed', () => {
    const root = ws.createTask({ status: 'done' });
    ws.tasks.get(root.id)?.delete('completedAt');
    advance(2 * HOUR);
    ws.tasks.get(root.id)?.set('updated', new Date().toISOString());
    advance(23 * HOUR);
    expect(ws.archiveCompletedBranches()).toBe(0);
    expect(ws.archiveCompletedBranches(HOUR)).toBe(1);
  });
});

describe('operations on a missing task', () => {
  it('do nothing and return false, none or an empty list', () => {
    seed();
    const before = state();
    const results = [
      ws.getTask('nope'),
      ws.updateTask('nope', { title: 'x' }),
      ws.childTasks('nope'),
      ws.isDescendant('nope', 'x'),
      ws.archiveTask('nope'),
      ws.unarchiveTask('nope'),
      ws.trashTask('nope'),
      ws.restoreTask('nope'),
      ws.purgeTask('nope'),
      ws.convertToCycle('nope', { label: 'x', count: 1 }),
      ws.updateCycle('nope', { label: 'x', count: 1 }),
      ws.setTaskStatus('nope', 'done'),
      ws.toggleTaskDone('nope'),
      ws.addToBoard('nope', 'todo'),
      ws.removeFromBoard('nope'),
      ws.moveKanbanTask('nope', 'todo'),
      ws.moveCalendarTask('nope', '2025-01-01'),
    ];
    expect(results).toEqual([undefined, undefined, [], false, undefined, undefined, undefined, undefined, undefined, false, false, undefined, undefined, false, undefined, false, false]);
    expect(state()).toEqual(before);
  });
});
