import { describe, expect, it } from 'vitest';
import type { NoteMeta, Project, Task } from '../../../core/model';
import { SearchCache, tasksAsSearchDocs } from '../../../core/search';
import { clampActiveResult, globalSearchGroups, moveActiveResult, type GlobalSearchInput } from './globalSearchResults';

const stamp = '2024-01-01T00:00:00.000Z';
let n = 0;
const note = (title: string, extra: Partial<NoteMeta> = {}): NoteMeta => ({ id: `N${String(++n).padStart(25, '0')}`, title, tags: [], created: stamp, updated: stamp, ...extra });
const task = (id: string, title: string, extra: Partial<Task> = {}): Task => ({ id, title, kind: 'task', status: 'todo', order: 0, created: stamp, updated: stamp, ...extra });

function input(query: string, parts: { notes?: NoteMeta[]; texts?: Record<string, string>; tasks?: Task[]; projects?: Project[]; tags?: string[]; canvases?: { id: string; name: string }[] | null }): GlobalSearchInput {
  const notes = parts.notes ?? [];
  const docs = notes.map((x) => ({ id: x.id, title: x.title, tags: x.tags, text: parts.texts?.[x.id] ?? '' }));
  const cache = new SearchCache();
  const tasks = parts.tasks ?? [];
  return {
    query,
    notes: new Map(notes.map((x) => [x.id, x])),
    searchNotes: (q, options) => cache.search(docs, q, options),
    tasks: new Map(tasks.map((t) => [t.id, t])),
    taskDocs: tasksAsSearchDocs(tasks),
    projects: parts.projects ?? [],
    progress: (id) => (id === 'p1' ? { done: 2, total: 5 } : { done: 0, total: 0 }),
    tags: parts.tags ?? [],
    canvases: parts.canvases ?? null,
  };
}

describe('global search results', () => {
  it('shows 6 of 10 matching notes, and an active match behind 20 trashed better ones', () => {
    const ten = Array.from({ length: 10 }, () => note('garden'));
    expect(globalSearchGroups(input('garden', { notes: ten }))[0]!.results).toHaveLength(6);
    const trashed = Array.from({ length: 25 }, () => note('plan', { deletedAt: stamp }));
    const archived = Array.from({ length: 25 }, () => note('plan', { archived: true }));
    const alive = note('Other');
    const groups = globalSearchGroups(input('plan', { notes: [...trashed, ...archived, alive], texts: { [alive.id]: 'Other\nthe plan' } }));
    expect(groups[0]!.results).toEqual([{ kind: 'note', id: alive.id, title: 'Other', detail: 'the plan' }]);
  });

  it('lists a done task after an open one that matches worse, with its breadcrumb', () => {
    const tasks = [
      task('root', 'Thesis'),
      task('a', 'call supervisor', { parentId: 'root', status: 'done' }),
      task('b', 'phone', { parentId: 'root' }),
      task('loop1', 'call loop', { parentId: 'loop2' }),
      task('loop2', 'loop parent', { parentId: 'loop1' }),
      task('gone', 'call', { archivedAt: stamp }),
    ];
    const taskDocs = input('call', { tasks });
    // The done task matches by its title (11); the open loop2 only by its breadcrumb (1), yet comes first.
    const results = globalSearchGroups(taskDocs).find((g) => g.kind === 'task')!.results;
    expect(results.map((r) => [r.id, r.detail, r.done])).toEqual([
      ['loop1', 'loop parent', false],
      ['loop2', 'call loop', false],
      ['a', 'Thesis', true],
    ]);
    const deep = globalSearchGroups(input('thesis', { tasks })).find((g) => g.kind === 'task')!.results;
    // The parent matches by its title (10 + 1); its open child by its breadcrumb text (1) comes before the done one.
    expect(deep.map((r) => r.id)).toEqual(['root', 'b', 'a']);
  });

  it('finds projects with their progress, tags by segment or path, and canvases only when shown', () => {
    const parts = {
      projects: [
        { id: 'p1', name: 'Garden plan', color: 'mist-blue', order: 1 },
        { id: 'p2', name: 'Garden old', color: 'mist-blue', order: 2, archivedAt: stamp },
        { id: 'p3', name: 'garden empty', color: 'mist-blue', order: 3 },
      ],
      tags: ['home/garden', 'garden', 'home/garden'],
      canvases: [{ id: 'c1', name: 'Garden map' }],
    };
    const groups = globalSearchGroups(input('garden', parts));
    expect(groups.map((g) => g.kind)).toEqual(['project', 'tag', 'canvas']);
    expect(groups[0]!.results.map((r) => [r.title, r.detail])).toEqual([['Garden plan', '2/5'], ['garden empty', '']]);
    expect(groups[1]!.results.map((r) => [r.id, r.title, r.detail])).toEqual([['home/garden', 'garden', 'home/garden'], ['garden', 'garden', '']]);
    expect(globalSearchGroups(input('home', parts))[0]!.results.map((r) => r.id)).toEqual(['home/garden']);
    expect(globalSearchGroups(input('garden', { ...parts, canvases: null })).map((g) => g.kind)).toEqual(['project', 'tag']);
    expect(globalSearchGroups(input('  ', parts))).toEqual([]);
  });

  it.each([
    [0, 5, -1, 4],
    [4, 5, 1, 0],
    [2, 5, 1, 3],
    [0, 0, 1, 0],
  ] as const)('from %i of %i, step %i lands on %i', (active, count, step, wanted) => {
    expect(moveActiveResult(active, count, step)).toBe(wanted);
  });

  it('keeps the active result inside a shrunk list', () => {
    expect([clampActiveResult(7, 3), clampActiveResult(1, 3), clampActiveResult(2, 0)]).toEqual([2, 1, 0]);
  });
});
