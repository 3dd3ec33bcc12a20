import { describe, expect, test } from 'vitest';
import { cleanWikiTarget, effectiveView, pickRandomNote, recordOpening, stepHistory, switcherViews, type NoteHistory } from './navigation';

const active = (inactive: string[]) => (id: string) => !inactive.includes(id);

describe('note history', () => {
  test('opening records the open note and empties forward; reopening the same note records nothing', () => {
    const start: NoteHistory = { back: ['a'], forward: ['z'] };
    expect(recordOpening(start, 'b', 'c')).toEqual({ back: ['a', 'b'], forward: [] });
    expect(recordOpening(start, null, 'c')).toEqual({ back: ['a'], forward: [] });
    expect(recordOpening(start, 'b', 'b')).toBe(start);
  });

  test('Back skips an archived or trashed note and drops it from the stack', () => {
    const step = stepHistory({ back: ['a', 'b', 'trashed'], forward: [] }, 'c', 'back', active(['trashed']));
    expect(step).toEqual({ target: 'b', history: { back: ['a'], forward: ['c'] } });
  });

  test('Forward mirrors Back', () => {
    const step = stepHistory({ back: ['a'], forward: ['d', 'gone', 'archived'] }, 'c', 'forward', active(['gone', 'archived']));
    expect(step).toEqual({ target: 'd', history: { back: ['a', 'c'], forward: [] } });
  });

  test('with every entry inactive nothing opens and only the dropped entries change', () => {
    const step = stepHistory({ back: ['x', 'y'], forward: ['f'] }, 'c', 'back', active(['x', 'y']));
    expect(step).toEqual({ target: null, history: { back: [], forward: ['f'] } });
  });

  test('Back with no note open opens the entry without pushing anything', () => {
    expect(stepHistory({ back: ['a'], forward: [] }, null, 'back', active([]))).toEqual({ target: 'a', history: { back: [], forward: [] } });
  });
});

describe('views', () => {
  test.each([
    ['note', [], 'note'],
    ['tasks', [], 'note'],
    ['calendar', [], 'calendar'],
    ['calendar', ['calendar'], 'note'],
    ['kanban', [], 'kanban'],
    ['kanban', ['kanban'], 'note'],
    // A view whose screen this build does not have shows the note view; the choice stays as it was.
    ['canvas', [], 'note'],
  ] as const)('%s with hidden %o shows %s on the desktop', (view, hidden, shown) => {
    expect(effectiveView(view, new Set(hidden), false)).toBe(shown);
  });

  test('the switcher offers only the views that are built, in order, never tasks', () => {
    expect(switcherViews(new Set())).toEqual(['note', 'calendar', 'kanban']);
    expect(switcherViews(new Set(['kanban']))).toEqual(['note', 'calendar']);
    expect(switcherViews(new Set(['calendar', 'kanban']))).toEqual(['note']);
  });
});

describe('navigation helpers', () => {
  test('a wiki target is trimmed and its white space runs become one space', () => {
    expect(cleanWikiTarget('  Big \t\n idea  ')).toBe('Big idea');
    expect(cleanWikiTarget('   ')).toBe('');
  });

  test.each([
    [[], null, 0.5, null],
    [['a'], 'a', 0.9, 'a'],
    [['a', 'b', 'c'], 'b', 0.99, 'c'],
    [['a', 'b', 'c'], 'b', 0, 'a'],
  ] as const)('a random note among %o with %s open', (ids, open, random, picked) => {
    expect(pickRandomNote(ids, open, () => random)).toBe(picked);
  });
});
