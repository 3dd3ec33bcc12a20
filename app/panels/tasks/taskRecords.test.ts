import { expect, test } from 'vitest';
import { Workspace } from '../../../core/workspace';
import { recordCopies } from './taskRecords';

test('copies follow every change and keep the identity of untouched records', () => {
  const ws = new Workspace();
  const a = ws.createTask({ title: 'A' });
  const b = ws.createTask({ title: 'B' });
  const { tasks, projects } = recordCopies(ws);
  const first = tasks.all();
  expect(tasks.all()).toBe(first);
  ws.updateTask(a.id, { title: 'A2' });
  const second = tasks.all();
  expect(second).not.toBe(first);
  expect(second.find((t) => t.id === a.id)!.title).toBe('A2');
  expect(second.find((t) => t.id === b.id)).toBe(first.find((t) => t.id === b.id));
  ws.purgeTask(b.id);
  const p = ws.createProject({ name: 'P' });
  ws.moveTaskToProject(a.id, p.id);
  expect(tasks.all().map((t) => [t.title, t.projectId])).toEqual([['A2', p.id]]);
  expect(projects.all().map((x) => x.name)).toEqual(['P']);
  // What the copies hold is what a fresh read gives.
  expect(tasks.all()).toEqual(ws.listTasks());
});
