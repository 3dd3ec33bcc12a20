import { expect, test } from 'vitest';
import type { Workspace } from '../../core/workspace';
import { useFreshWorkspace } from '../../core/testing/freshWorkspace';
import { dayCounts, overdueTasks, shelfTitle, tasksByDate, unscheduledShelf } from './calendarDays';

let ws: Workspace;
useFreshWorkspace(Date.UTC(2026, 2, 5, 9), (fresh) => {
  ws = fresh;
});
const titles = (tasks: readonly { title: string }[]) => tasks.map((task) => task.title);

test('overdue: unfinished, unarchived work due before today; the same task archived still shows faded on its day', () => {
  const late = ws.createTask({ title: 'Late', due: '2026-03-04' });
  ws.createTask({ title: 'Late but done', due: '2026-03-04', status: 'done' });
  ws.createTask({ title: 'Today', due: '2026-03-05' });
  ws.createTask({ title: 'Older', due: '2026-02-10', status: 'doing' });
  const archived = ws.createTask({ title: 'Archived late', due: '2026-03-03' });
  ws.archiveTask(archived.id);
  const trashed = ws.createTask({ title: 'Trashed late', due: '2026-03-03' });
  ws.trashTask(trashed.id);
  expect(titles(overdueTasks(ws.calendarTasks(), '2026-03-05'))).toEqual(['Older', 'Late']);
  const days = tasksByDate(ws.calendarTasks());
  expect(titles(days.get('2026-03-03')!)).toEqual(['Archived late']);
  expect(days.get('2026-03-03')![0]!.archivedAt).toBeDefined();
  ws.toggleTaskDone(late.id);
  expect(titles(overdueTasks(ws.calendarTasks(), '2026-03-05'))).toEqual(['Older']);
});

test('a day orders by status, then tree order, until a card is placed; placed cards come first', () => {
  ws.createTask({ title: 'Todo A', due: '2026-03-06' });
  ws.createTask({ title: 'Done', due: '2026-03-06', status: 'done' });
  ws.createTask({ title: 'Doing', due: '2026-03-06', status: 'doing' });
  ws.createTask({ title: 'Todo B', due: '2026-03-06' });
  expect(titles(tasksByDate(ws.calendarTasks()).get('2026-03-06')!)).toEqual(['Doing', 'Todo A', 'Todo B', 'Done']);
  const moved = ws.createTask({ title: 'Moved', due: '2026-03-07' });
  const todoB = ws.calendarTasks().find((task) => task.title === 'Todo B')!;
  ws.moveCalendarTask(moved.id, '2026-03-06', { id: todoB.id, position: 'before' });
  expect(titles(tasksByDate(ws.calendarTasks()).get('2026-03-06')!)).toEqual(['Doing', 'Todo A', 'Moved', 'Todo B', 'Done']);
  expect(dayCounts(tasksByDate(ws.calendarTasks()).get('2026-03-06'))).toEqual({ done: 1, pending: 4 });
  expect(dayCounts(undefined)).toEqual({ done: 0, pending: 0 });
});

test('the undated shelf puts iterations first, titled by their cycle', () => {
  ws.createTask({ title: 'Loose' });
  const cycle = ws.createTask({ title: 'Run' });
  ws.convertToCycle(cycle.id, { label: 'Lap', count: 3 });
  const unnamed = ws.createTask({ title: '' });
  ws.convertToCycle(unnamed.id, { label: 'Step', count: 2 });
  const shelf = unscheduledShelf(ws.calendarUnscheduledTasks());
  const byId = new Map(ws.listTasks().map((task) => [task.id, task]));
  const words = { untitled: 'Untitled', cycle: 'Cycle' };
  expect(shelf.map((task) => shelfTitle(task, byId, words))).toEqual(['Run / Lap 1', 'Cycle / Step 1', 'Loose']);
});
