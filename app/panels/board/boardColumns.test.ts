import { expect, test } from 'vitest';
import type { Task } from '../../../core/model';
import { boardColumns, cardDueText, neighbourStatus } from './boardColumns';

const at = (n: number) => new Date(Date.UTC(2026, 0, 1, 0, n)).toISOString();
function card(id: string, status: Task['status'], extra: Partial<Task> = {}): Task {
  return { id, title: id, kind: 'task', status, order: 0, created: at(0), updated: at(0), onBoard: true, ...extra };
}

test('columns in order; numbered cards first, then done by finish time, the rest by creation', () => {
  const columns = boardColumns([
    card('late', 'todo', { created: at(5) }),
    card('early', 'todo', { created: at(1) }),
    card('placed', 'todo', { created: at(9), kanbanOrder: 1024 }),
    card('doing', 'doing'),
    card('old', 'done', { completedAt: at(1) }),
    card('new', 'done', { completedAt: at(8) }),
    card('edited', 'done', { updated: at(4) }),
  ]);
  expect(columns.map((c) => [c.status, c.cards.map((t) => t.id)])).toEqual([
    ['todo', ['placed', 'early', 'late']],
    ['doing', ['doing']],
    ['done', ['new', 'edited', 'old']],
  ]);
});

test('Done shows the latest 10 and counts all 14', () => {
  const done = Array.from({ length: 14 }, (_, i) => card(`d${i}`, 'done', { completedAt: at(i) }));
  const column = boardColumns(done)[2]!;
  expect([column.cards.length, column.count, column.cards[0]!.id, column.cards[9]!.id]).toEqual([10, 14, 'd13', 'd4']);
});

test.each([
  ['todo', -1, null],
  ['todo', 1, 'doing'],
  ['doing', 1, 'done'],
  ['done', 1, null],
  ['done', -1, 'doing'],
] as const)('arrow from %s by %d: %s', (status, step, expected) => {
  expect(neighbourStatus(status, step)).toBe(expected);
});

test.each([
  ['2026-03-05', 'en-US', 'Mar 5'],
  ['2026-02-30', 'en-US', '2026-02-30'],
  ['someday', 'en-US', 'someday'],
])('due %s in %s: %s', (due, locale, text) => {
  expect(cardDueText(due, locale)).toBe(text);
});
