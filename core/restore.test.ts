import { describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { copyWorkspaceInto } from './restore';
import { Workspace } from './workspace';

const RESTORED_AT = '2026-12-15T10:00:00.000Z';

function copy(source: Workspace, target = new Workspace('target')) {
  const warnings: string[] = [];
  const result = copyWorkspaceInto(source, target, (what, id) => warnings.push(`${what} ${id}`), RESTORED_AT);
  return { target, warnings, ...result };
}

/** A space with every kind of state a copy must carry. */
function fullSpace() {
  const ws = new Workspace('source');
  const active = ws.createProject({ name: 'Active', color: 'mist-green', group: 'Work' });
  const archived = ws.createProject({ name: 'Archived' });
  const trashed = ws.createProject({ name: 'Trashed' });
  const root = ws.createTask({ title: 'root', projectId: active.id, status: 'doing', due: '2026-12-20' });
  const child = ws.createTask({ title: 'child', parentId: root.id, status: 'done' });
  const loose = ws.createTask({ title: 'loose', onBoard: true, kanbanOrder: 5 });
  const inArchived = ws.createTask({ title: 'in archived', projectId: archived.id });
  const inTrashed = ws.createTask({ title: 'in trashed', projectId: trashed.id });
  const trashedTask = ws.createTask({ title: 'trashed task' });
  ws.trashTask(trashedTask.id);
  ws.archiveProject(archived.id);
  ws.trashProject(trashed.id);
  const pinned = ws.createNote({ title: 'Pinned', tags: ['a/b'], created: '2020-01-01T00:00:00.000Z' });
  ws.pinNote(pinned.id);
  ws.setNoteOpenAtEnd(pinned.id, true);
  ws.setNoteTypewriter(pinned.id, true);
  const archivedNote = ws.createNote({ title: 'Archived note' });
  ws.archiveNote(archivedNote.id);
  const trashedNote = ws.createNote({ title: 'Trashed note' });
  ws.trashNote(trashedNote.id);
  const linked = ws.createNote({ title: 'Linked' });
  ws.updateNote(linked.id, { linkedTaskId: root.id });
  ws.updateNote(pinned.id, { published: { slug: 's', publishedAt: RESTORED_AT, updatedAt: RESTORED_AT, contentHash: 'h' } });
  ws.addNoteVersion(pinned.id, 'old text');
  ws.setDailyReminder('remember');
  return { ws, ids: { active, archived, trashed, root, child, loose, inArchived, inTrashed, trashedTask, pinned, archivedNote, trashedNote, linked } };
}

describe('copyWorkspaceInto', () => {
  test('everything comes back under new identifiers with its states', () => {
    const { ws, ids } = fullSpace();
    const { target, ids: map, skipped, warnings } = copy(ws);
    expect({ skipped, warnings }).toEqual({ skipped: 0, warnings: [] });
    const newId = (id: string) => {
      const copied = map.get(id);
      expect(copied).toBeDefined();
      expect(copied).not.toBe(id);
      return copied!;
    };

    const active = target.getProject(newId(ids.active.id))!;
    expect(active).toMatchObject({ name: 'Active', color: 'mist-green', group: 'Work' });
    expect(active.archivedAt).toBeUndefined();
    expect(target.getProject(newId(ids.archived.id))?.archivedAt).toBe(ws.getProject(ids.archived.id)?.archivedAt);
    expect(target.getProject(newId(ids.trashed.id))?.deletedAt).toBe(RESTORED_AT);

    const root = target.getTask(newId(ids.root.id))!;
    expect(root).toMatchObject({ title: 'root', status: 'doing', due: '2026-12-20', projectId: active.id });
    expect(target.getTask(newId(ids.child.id))).toMatchObject({ title: 'child', status: 'done', parentId: root.id, projectId: active.id });
    expect(target.getTask(newId(ids.loose.id))).toMatchObject({ onBoard: true, kanbanOrder: 5 });
    expect(target.getTask(newId(ids.inArchived.id))?.archivedAt).toBe(ws.getTask(ids.inArchived.id)?.archivedAt);
    expect(target.getTask(newId(ids.inTrashed.id))?.deletedAt).toBe(RESTORED_AT);
    expect(target.getTask(newId(ids.trashedTask.id))?.deletedAt).toBe(RESTORED_AT);

    const pinned = target.getNote(newId(ids.pinned.id))!;
    expect(pinned).toMatchObject({ title: 'Pinned', tags: ['a/b'], created: '2020-01-01T00:00:00.000Z', pinned: true, openAtEnd: true, typewriter: true });
    expect(pinned.pinOrder).toBe(ws.getNote(ids.pinned.id)?.pinOrder);
    expect(pinned.published).toBeUndefined();
    expect(target.noteVersions(pinned.id)).toEqual([]);
    expect(target.getNote(newId(ids.archivedNote.id))?.archived).toBe(true);
    expect(target.getNote(newId(ids.trashedNote.id))?.deletedAt).toBe(RESTORED_AT);
    expect(target.getNote(newId(ids.linked.id))?.linkedTaskId).toBe(root.id);
    expect(target.dailyReminder()).toBe('');
  });

  test('copying into a space that has content adds to it and replaces nothing', () => {
    const { ws } = fullSpace();
    const target = new Workspace('target');
    const own = target.createNote({ title: 'Mine' });
    copy(ws, target);
    expect(target.getNote(own.id)?.title).toBe('Mine');
    expect(target.listNotes()).toHaveLength(ws.listNotes().length + 1);
  });

  test('a task whose project is missing is skipped and counted, with its subtask; the rest goes on', () => {
    const ws = new Workspace('source');
    const project = ws.createProject({ name: 'Gone' });
    const parent = ws.createTask({ title: 'orphan', projectId: project.id });
    ws.createTask({ title: 'orphan child', parentId: parent.id });
    ws.createTask({ title: 'fine' });
    // A file from elsewhere may hold a task whose project record is missing.
    ws.transact(() => ws.projects.delete(project.id));
    const { target, skipped, warnings } = copy(ws);
    expect(skipped).toBe(2);
    expect(warnings).toHaveLength(2);
    expect(target.listTasks().map((task) => task.title)).toEqual(['fine']);
  });

  test('a task the tree rules refuse is counted, not fatal', () => {
    const ws = new Workspace('source');
    const a = ws.createTask({ title: 'a' });
    const b = ws.createTask({ title: 'b', parentId: a.id });
    // Nested deeper than the rules allow, as a merge from an old build could leave it.
    ws.transact(() => ws.tasks.set('deep', new Y.Map(Object.entries({ id: 'deep', title: 'deep', kind: 'task', status: 'todo', order: 1, parentId: b.id, created: RESTORED_AT, updated: RESTORED_AT }))));
    const { target, skipped } = copy(ws);
    expect(skipped).toBe(1);
    expect(target.listTasks().map((task) => task.title).sort()).toEqual(['a', 'b']);
  });

  test.each([
    ['a subtask', 'task', 'task'],
    ['an iteration', 'cycle', 'iteration'],
  ] as const)('%s stored before its parent is still copied after it, under it', (_, parentKind, childKind) => {
    const ws = new Workspace('source');
    const raw = (fields: Record<string, unknown>) =>
      ws.tasks.set(fields.id as string, new Y.Map(Object.entries({ status: 'todo', order: 1024, created: RESTORED_AT, updated: RESTORED_AT, ...fields })));
    // The child is written first and sorts first: neither the listing nor the identifiers put the parent ahead.
    ws.transact(() => {
      raw({ id: '00000000000000000000000001', title: 'child', kind: childKind, parentId: 'ZZZZZZZZZZZZZZZZZZZZZZZZZZ' });
      raw({ id: 'ZZZZZZZZZZZZZZZZZZZZZZZZZZ', title: 'parent', kind: parentKind });
    });
    expect(ws.listTasks().map((task) => task.title)).toEqual(['child', 'parent']);
    const { target, skipped, ids } = copy(ws);
    expect(skipped).toBe(0);
    expect(target.getTask(ids.get('00000000000000000000000001')!)?.parentId).toBe(ids.get('ZZZZZZZZZZZZZZZZZZZZZZZZZZ'));
  });

  test.each([
    ['current', true, ['child', 'root']],
    // An older file's stale flags are cleaned up as that build's own start would have done.
    ['older', false, ['root']],
  ] as const)('board cards of a %s source survive the next start of the copy', (_, current, cards) => {
    const ws = new Workspace('source');
    // A current build marks a space as it starts, before anyone puts a subtask on the board.
    if (current) ws.runMigrations();
    const root = ws.createTask({ title: 'root', onBoard: true });
    ws.createTask({ title: 'child', parentId: root.id, onBoard: true });
    const { target } = copy(ws);
    // What every start runs before the views see the data.
    target.runMigrations();
    expect(target.kanbanTasks().map((task) => task.title).sort()).toEqual(cards);
  });
});
