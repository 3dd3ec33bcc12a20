import { describe, expect, test } from 'vitest';
import type { Project, Task } from '../../../core/model';
import { seededRandom } from '../../../core/testing/seeded';
import { anythingOpen, buildTaskRows, filterTaskTree, NO_PROJECT_FOCUS, projectTint, SEARCH_ANCESTOR_LEVELS, taskBreadcrumb, taskContextPage, TitleSearch, toggleAll, warmTreeSearch, type TreeInput } from './taskTree';
import { taskDropMove } from './taskDrop';
import { stampDate, stampTime, cycleDraftValid } from './taskFormat';

const T = '2026-03-05T09:05:00.000Z';
function task(id: string, title: string, extra: Partial<Task> = {}): Task {
  return { id, title, kind: 'task', status: 'todo', order: 0, created: T, updated: T, ...extra };
}
function project(id: string, name: string, extra: Partial<Project> = {}): Project {
  return { id, name, color: 'mist-green', order: 0, ...extra };
}

// Work (project): Thesis > Chapter > Footnote (an older build's third level), Plan; Home (group "Life"):
// Garden; loose: Errand; archived: Old.
const projects = [project('pw', 'Work', { order: 1 }), project('ph', 'Home', { order: 2, group: 'Life' })];
const tasks = [
  task('t1', 'Thesis', { projectId: 'pw', order: 1 }),
  task('t2', 'Chapter', { projectId: 'pw', parentId: 't1', order: 1 }),
  task('t3', 'Footnote zebra', { projectId: 'pw', parentId: 't2', order: 1 }),
  task('t4', 'Plan', { projectId: 'pw', order: 2 }),
  task('t5', 'Garden', { projectId: 'ph', order: 1 }),
  task('t6', 'Errand', { order: 1 }),
  task('t7', 'Old zebra', { order: 2, archivedAt: T }),
];
const none = new Set<string>();
const input = (extra: Partial<TreeInput> = {}): TreeInput => ({
  tasks, projects, focusId: null, expanded: none, openProjects: none, collapsedGroups: none, filter: null, ...extra,
});
const keys = (extra: Partial<TreeInput> = {}) => buildTaskRows(input(extra)).rows.map((row) => row.key);

describe('tree rows', () => {
  test.each([
    ['everything closed', {}, ['seam:pw', 'project:pw', 'group:Life', 'seam:ph', 'project:ph', 'label:none', 't6']],
    ['an open project and branch', { openProjects: new Set(['pw']), expanded: new Set(['t1']) },
      ['seam:pw', 'project:pw', 't1', 't2', 't4', 'add:pw', 'group:Life', 'seam:ph', 'project:ph', 'label:none', 't6']],
    ['a folded group hides its projects', { collapsedGroups: new Set(['Life']) }, ['seam:pw', 'project:pw', 'group:Life', 'label:none', 't6']],
    ['a task page: its children', { focusId: 't1', expanded: new Set(['t2']) }, ['t2', 't3']],
    ['a project page: its roots', { focusId: 'pw' }, ['t1', 't4']],
    ['without a project', { focusId: NO_PROJECT_FOCUS }, ['t6']],
    ['an archived task\'s id shows the root', { focusId: 't7' }, ['seam:pw', 'project:pw', 'group:Life', 'seam:ph', 'project:ph', 'label:none', 't6']],
  ] as const)('%s', (_, extra, expected) => {
    expect(keys(extra as Partial<TreeInput>)).toEqual(expected);
  });

  test('no label when no project is shown', () => {
    expect(buildTaskRows(input({ projects: [] })).rows.map((r) => r.key)).toEqual(['t1', 't5', 't6', 't4']);
  });
});

describe('in-place search', () => {
  test('a deep match shows its path dimmed and expanded; the remembered expansion is left alone', () => {
    const filter = filterTaskTree(tasks, projects, 'zebra')!;
    const expanded = new Set<string>();
    const tree = buildTaskRows(input({ filter, expanded }));
    expect(tree.rows.map((r) => r.key)).toEqual(['project:pw', 't1', 't2', 't3', 'add:pw']);
    const dim = tree.rows.filter((r) => r.kind === 'task' && r.dimmed).map((r) => r.key);
    expect(dim).toEqual(['t1', 't2']);
    expect(expanded.size).toBe(0);
    // The archived match is not found.
    expect(filter.shown.has('t7')).toBe(false);
  });

  test('a project whose name matches shows without matching tasks', () => {
    const filter = filterTaskTree(tasks, projects, 'home')!;
    expect(buildTaskRows(input({ filter })).rows.map((r) => r.key)).toEqual(['group:Life', 'project:ph', 'add:ph']);
  });

  test('engines kept across edits, as the panel keeps them, find renamed and new tasks and drop renamed-away ones', () => {
    const engines = { tasks: new TitleSearch(), projects: new TitleSearch() };
    warmTreeSearch(engines, tasks, projects);
    const matches = (records: Task[]) => {
      const filter = filterTaskTree(records, projects, 'zebra', engines)!;
      return [...filter.shown].filter((id) => !filter.dimmed.has(id)).sort();
    };
    expect(matches(tasks)).toEqual(['t3']);
    // The same query again over the next records: Plan renamed into a match, a new match added,
    // the footnote renamed away from it.
    const edited = [
      ...tasks.map((t) => (t.id === 't4' ? { ...t, title: 'Plan zebra' } : t.id === 't3' ? { ...t, title: 'Footnote' } : t)),
      task('t8', 'New zebra', { order: 3 }),
    ];
    expect(matches(edited)).toEqual(['t4', 't8']);
    // And back: a record array seen before is searched as it is, not as it was last time.
    expect(matches(tasks)).toEqual(['t3']);
  });

  test('a blank query filters nothing', () => {
    expect(filterTaskTree(tasks, projects, '  ')).toBeNull();
  });

  test('a parent loop does not hang the search', () => {
    const loop = [task('a', 'alpha', { parentId: 'b' }), task('b', 'beta', { parentId: 'a' })];
    expect([...filterTaskTree(loop, [], 'alpha')!.shown].sort()).toEqual(['a', 'b']);
  });

  // Each match's ancestors walked one by one, as written first: the search must show exactly these.
  function pathsOneByOne(all: Task[], matched: Set<string>) {
    const byId = new Map(all.filter((t) => t.archivedAt === undefined).map((t) => [t.id, t]));
    const shown = new Set(matched);
    const dimmed = new Set<string>();
    const expanded = new Set<string>();
    for (const id of matched) {
      const seen = new Set([id]);
      let parentId = byId.get(id)?.parentId;
      for (let level = 0; parentId !== undefined && level < SEARCH_ANCESTOR_LEVELS && !seen.has(parentId); level++) {
        const parent = byId.get(parentId);
        if (!parent) break;
        seen.add(parentId);
        shown.add(parentId);
        expanded.add(parentId);
        if (!matched.has(parentId)) dimmed.add(parentId);
        parentId = parent.parentId;
      }
    }
    return { shown, dimmed, expanded };
  }

  test.each([5, 17, 99, 2026])('seed %i: random forests with deep chains, loops and archived links show the paths walked one by one', (seed) => {
    const random = seededRandom(seed);
    for (let round = 0; round < 40; round++) {
      const count = 5 + Math.floor(random() * 80);
      const all = Array.from({ length: count }, (_, i) => {
        const roll = random();
        // Mostly a parent just before (long chains, deeper than the search follows), some anywhere (loops).
        const parent = i === 0 || roll < 0.1 ? undefined : roll < 0.8 ? i - 1 - Math.floor(random() * 2) : Math.floor(random() * count);
        return task(`t${i}`, random() < 0.3 ? `zebra ${i}` : `plain ${i}`, {
          parentId: parent === undefined || parent < 0 ? undefined : `t${parent}`,
          archivedAt: random() < 0.05 ? T : undefined,
        });
      });
      const filter = filterTaskTree(all, [], 'zebra')!;
      const matched = new Set(all.filter((t) => t.title.startsWith('zebra') && t.archivedAt === undefined).map((t) => t.id));
      const expected = pathsOneByOne(all, matched);
      expect([...filter.shown].sort()).toEqual([...expected.shown].sort());
      expect([...filter.dimmed].sort()).toEqual([...expected.dimmed].sort());
      expect([...filter.expanded].sort()).toEqual([...expected.expanded].sort());
    }
  });
});

describe('expand and collapse all', () => {
  test('one open branch: one press collapses everything; then one press opens everything', () => {
    const tree = buildTaskRows(input({ expanded: new Set(['t1']) }));
    expect(anythingOpen(tree, new Set(['t1']), none)).toBe(true);
    const closed = toggleAll(tree, new Set(['t1']), none);
    expect([closed.expanded.size, closed.openProjects.size]).toEqual([0, 0]);
    const opened = toggleAll(tree, closed.expanded, closed.openProjects);
    expect([...opened.expanded].sort()).toEqual(['t1', 't2']);
    expect([...opened.openProjects].sort()).toEqual(['ph', 'pw']);
  });
});

describe('breadcrumb', () => {
  const byId = (list: Task[]) => new Map(list.map((t) => [t.id, t]));
  test.each([
    ['top down', tasks, 't3', 'Thesis › Chapter'],
    ['a root has none', tasks, 't1', ''],
    ['untitled ancestors', [task('p', ' '), task('c', 'child', { parentId: 'p' })], 'c', 'Untitled'],
    ['a missing ancestor stops the walk', [task('c', 'child', { parentId: 'gone' })], 'c', ''],
    ['a loop stops at the first repeat', [task('a', 'A', { parentId: 'b' }), task('b', 'B', { parentId: 'a' })], 'a', 'B'],
  ])('%s', (_, list, id, expected) => {
    const all = byId(list as Task[]);
    expect(taskBreadcrumb(all.get(id)!, all, 'Untitled')).toBe(expected);
  });

  test('at most 8 ancestors', () => {
    const chain = Array.from({ length: 12 }, (_, i) => task(`n${i}`, `N${i}`, i > 0 ? { parentId: `n${i - 1}` } : {}));
    const all = byId(chain);
    expect(taskBreadcrumb(all.get('n11')!, all, 'Untitled')).toBe('N3 › N4 › N5 › N6 › N7 › N8 › N9 › N10');
  });
});

test('tint: the card shade of a coloured project, nothing otherwise', () => {
  const colors = new Map([['pw', 'mist-teal']]);
  expect(projectTint({ projectId: 'pw' }, colors)).toEqual({ '--project-tint': 'var(--project-card-mist-teal)' });
  expect(projectTint({ projectId: 'px' }, colors)).toBeUndefined();
  expect(projectTint({}, colors)).toBeUndefined();
});

describe('drops on a task row', () => {
  test.each([
    ['inside: last child of the target', 't6', 't4', 'inside', { parentId: 't4', beforeId: null, projectId: 'pw' }],
    ['before: before the target, in its project', 't6', 't4', 'before', { parentId: null, beforeId: 't4', projectId: 'pw' }],
    ['after the first: before the next sibling', 't6', 't1', 'after', { parentId: null, beforeId: 't4', projectId: 'pw' }],
    ['after the last: the end', 't6', 't4', 'after', { parentId: null, beforeId: null, projectId: 'pw' }],
    ['after, skipping the dragged task itself', 't1', 't4', 'before', { parentId: null, beforeId: 't4', projectId: 'pw' }],
    ['onto a subtask: beside it under its parent', 't6', 't2', 'after', { parentId: 't1', beforeId: null, projectId: 'pw' }],
    ['a loose target: no project', 't4', 't6', 'before', { parentId: null, beforeId: 't6', projectId: null }],
  ] as const)('%s', (_, dragged, targetId, position, expected) => {
    expect(taskDropMove(tasks, dragged, tasks.find((t) => t.id === targetId)!, position)).toEqual(expected);
  });

  test('onto itself: nothing', () => {
    expect(taskDropMove(tasks, 't1', tasks[0]!, 'inside')).toBeNull();
  });
});

describe('stamp and cycle dialog', () => {
  test('the stamp pads month, day, hours and minutes', () => {
    const local = new Date(2026, 2, 5, 9, 5).toISOString();
    expect([stampDate(local), stampTime(local)]).toEqual(['2026.03.05', '09:05']);
    expect(stampDate('not a time')).toBeNull();
  });

  test.each([
    ['Set', '10', true],
    ['Set', '1', true],
    ['Set', '500', true],
    ['Set', '501', false],
    ['Set', '0', false],
    ['Set', '2.5', false],
    ['Set', '', false],
    ['  ', '10', false],
  ])('label %j, count %j: valid %s', (label, count, valid) => {
    expect(cycleDraftValid({ label, count })).toBe(valid);
  });
});

describe('rows in view', async () => {
  const { rowOffsets, rowsInView } = await import('./treeLayout');
  const rows = Array.from({ length: 100 }, (_, i) => ({ kind: 'task', key: `t${i}` }) as never);
  const { tops, total } = rowOffsets(rows);
  test.each([
    [0, 320, 0, 17],
    [1600, 320, 43, 67],
    [3000, 320, 87, 100],
  ])('scrolled to %d in a %d px box: rows %d to %d', (top, height, first, last) => {
    expect(total).toBe(3200);
    expect(rowsInView(tops, total, top, height)).toEqual({ first, last });
  });
});

describe('where a task opened from a card, the calendar or search goes', () => {
  // Work: Thesis > Chapter > Footnote zebra; Plan (a leaf); Errand (loose); Old zebra (archived);
  // Draft with only an archived child; Orphan whose parent is gone.
  const more = [...tasks, task('t9', 'Draft', { projectId: 'pw', order: 3 }), task('t10', 'Shelved', { projectId: 'pw', parentId: 't9', archivedAt: T }), task('t11', 'Orphan', { projectId: 'ph', parentId: 'gone' })];
  test.each([
    ['a task with a live subtask: its own page', 't2', 't2'],
    ['a subtask without subtasks: its parent\'s page', 't3', 't2'],
    ['a top-level leaf in a project: the project\'s page', 't4', 'pw'],
    ['a loose leaf: the page of tasks without a project', 't6', NO_PROJECT_FOCUS],
    ['a task whose only child is archived: its project\'s page', 't9', 'pw'],
    ['a subtask whose parent is gone: its project\'s page', 't11', 'ph'],
    ['an unknown task: nowhere', 'nope', undefined],
  ])('%s', (_, id, page) => {
    expect(taskContextPage(more, id)).toBe(page);
  });
});
