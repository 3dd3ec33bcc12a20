import { describe, expect, it } from 'vitest';
import type { NoteMeta } from '../../../core/model';
import { SearchCache, tasksAsSearchDocs, type SearchDoc } from '../../../core/search';
import { ALL_NOTES, emptyListMessage, filterAfterTagDelete, filterAfterTagRename, noteMatchesFilter, type NoteFilter } from './noteFilter';
import { filterAcceptor, noteListContents } from './noteListContents';
import { parseNoteSort, sortNotes, type NoteSort } from './noteOrder';
import { notePreview } from './notePreview';

let counter = 0;
function note(fields: Partial<NoteMeta> & { title?: string }): NoteMeta {
  counter++;
  const stamp = `2024-01-01T00:00:${String(counter % 60).padStart(2, '0')}.000Z`;
  return { id: `01J${String(counter).padStart(23, '0')}`, title: '', tags: [], created: stamp, updated: stamp, ...fields };
}

describe('the note filter', () => {
  const active = note({ tags: ['work/zeku'] });
  const bare = note({});
  const archived = note({ archived: true, tags: ['work'] });
  const trashed = note({ deletedAt: '2024-02-01T00:00:00.000Z' });
  const archivedTrashed = note({ archived: true, deletedAt: '2024-02-01T00:00:00.000Z' });
  const published = note({ published: { slug: 's', publishedAt: 'a', updatedAt: 'a', contentHash: 'h' } });
  const cases: [NoteFilter, NoteMeta[]][] = [
    [{ kind: 'all' }, [active, bare, published]],
    [{ kind: 'untagged' }, [bare, published]],
    [{ kind: 'tag', path: 'work' }, [active]],
    [{ kind: 'tag', path: 'work/zeku' }, [active]],
    [{ kind: 'tag', path: 'wor' }, []],
    [{ kind: 'published' }, [published]],
    [{ kind: 'archive' }, [archived]],
    [{ kind: 'trash' }, [trashed, archivedTrashed]],
  ];
  const everything = [active, bare, archived, trashed, archivedTrashed, published];
  it.each(cases)('%o keeps the notes it names', (filter, wanted) => {
    expect(everything.filter((n) => noteMatchesFilter(n, filter))).toEqual(wanted);
  });

  it.each([
    [{ kind: 'tag', path: 'work' }, 'work', 'jobs', { kind: 'tag', path: 'jobs' }],
    [{ kind: 'tag', path: 'work/zeku' }, 'work', 'jobs', { kind: 'tag', path: 'jobs/zeku' }],
    [{ kind: 'tag', path: 'workshop' }, 'work', 'jobs', { kind: 'tag', path: 'workshop' }],
    [{ kind: 'tag', path: 'a/b' }, 'a/b', 'b', { kind: 'tag', path: 'b' }],
    [{ kind: 'trash' }, 'work', 'jobs', { kind: 'trash' }],
  ] as [NoteFilter, string, string, NoteFilter][])('a filter %o follows a rename of %s to %s', (filter, from, to, wanted) => {
    expect(filterAfterTagRename(filter, from, to)).toEqual(wanted);
  });

  it('a filter on a deleted branch becomes all notes; others stay', () => {
    expect(filterAfterTagDelete({ kind: 'tag', path: 'work/zeku' }, 'work')).toEqual(ALL_NOTES);
    expect(filterAfterTagDelete({ kind: 'tag', path: 'workshop' }, 'work')).toEqual({ kind: 'tag', path: 'workshop' });
  });

  it.each([
    [{ kind: 'trash' }, false, 'trash-is-empty'],
    [{ kind: 'archive' }, false, 'archive-is-empty'],
    [{ kind: 'published' }, false, 'no-published-notes-yet'],
    [{ kind: 'tag', path: 'x' }, false, 'no-notes-with-this-tag'],
    [{ kind: 'untagged' }, false, 'nothing-here-yet-create-your-first-note'],
    [{ kind: 'trash' }, true, 'nothing-found'],
  ] as [NoteFilter, boolean, string][])('an empty %o list (query: %s) says %s', (filter, searching, key) => {
    expect(emptyListMessage(filter, searching)).toBe(key);
  });
});

describe('sorting notes', () => {
  const a = note({ title: 'Plan 10', created: '2024-01-03T00:00:00.000Z', updated: '2024-01-04T00:00:00.000Z' });
  const b = note({ title: 'plan 2', created: '2024-01-02T00:00:00.000Z', updated: '2024-01-09T00:00:00.000Z' });
  const c = note({ title: '  ', created: '2024-01-05T00:00:00.000Z', updated: '2024-01-05T00:00:00.000Z' });
  const d = note({ title: 'Ёлка', created: '2024-01-01T00:00:00.000Z', updated: '2024-01-01T00:00:00.000Z' });
  const p1 = note({ title: 'Z pinned', pinned: true, pinOrder: 2048, updated: '2024-01-01T00:00:00.000Z' });
  const p2 = note({ title: 'A pinned', pinned: true, pinOrder: 1024, updated: '2023-01-01T00:00:00.000Z' });
  const p3 = note({ title: 'no order', pinned: true });
  const p4 = note({ title: 'no order either', pinned: true });
  const all = [a, b, c, d, p1, p2, p3, p4];

  it.each([
    ['updated', [b, c, a, d]],
    ['created', [c, a, b, d]],
    // Russian collation: Cyrillic before Latin.
    ['title', [d, b, a, c]],
  ] as [NoteSort, NoteMeta[]][])('%s: pinned first by pin order (missing is 0, ties newest id first), then the order', (sort, rest) => {
    expect(sortNotes(all, sort).map((n) => n.title)).toEqual([p4, p3, p2, p1, ...rest].map((n) => n.title));
  });

  it('equal keys fall back to the newest id first', () => {
    const x = note({ title: 'same', updated: '2024-05-05T00:00:00.000Z' });
    const y = note({ title: 'Same', updated: '2024-05-05T00:00:00.000Z' });
    expect(sortNotes([x, y], 'updated').map((n) => n.id)).toEqual([y.id, x.id]);
    expect(sortNotes([x, y], 'title').map((n) => n.id)).toEqual([y.id, x.id]);
  });

  it.each([
    ['created', 'created'],
    ['title', 'title'],
    ['updated', 'updated'],
    [null, 'updated'],
    ['"title"', 'updated'],
    ['Title', 'updated'],
  ])('a stored order %s reads as %s', (stored, wanted) => {
    expect(parseNoteSort(stored)).toBe(wanted);
  });
});

describe('the preview line', () => {
  it.each([
    ['# Plan\n\nSecond *line* with [[Alpha|the first]] and [[Beta]].\n', 'Plan', 'Second line with the first and Beta.'],
    ['Intro first\n# Plan', 'Plan', 'Intro first Plan'],
    ['\n\n## Plan\n- [ ] call mum\n> quoted _it_\n12. twelfth `code` ~~gone~~', 'Plan', 'call mum quoted it twelfth code gone'],
    ['- [x] done thing\n* star item', 'Other', 'done thing star item'],
    ['', 'Plan', ''],
    ['# Plan\n\n\n', 'Plan', ''],
  ])('%j titled %s previews as %j', (source, title, wanted) => {
    expect(notePreview(source, title)).toBe(wanted);
  });

  it('collects lines until the limit and cuts to it', () => {
    const source = Array.from({ length: 50 }, (_, i) => `line number ${i} with some words`).join('\n');
    const preview = notePreview(source, '');
    expect(preview.length).toBe(160);
    expect(preview.startsWith('line number 0 with some words line number 1')).toBe(true);
    expect(notePreview(source, '', 20)).toBe('line number 0 with s');
  });

  it('drops the review tails of a deck note', () => {
    expect(notePreview('# Deck\nQ :: A // 240101 3 0', 'Deck', 160, true)).toBe('Q :: A');
    expect(notePreview('# Deck\nQ :: A // 240101 3 0', 'Deck')).toBe('Q :: A // 240101 3 0');
  });
});

describe('the list contents', () => {
  function setup(notes: NoteMeta[], texts: Record<string, string>) {
    const docs: SearchDoc[] = notes.map((n) => ({ id: n.id, title: n.title, tags: n.tags, text: texts[n.id] ?? '' }));
    const cache = new SearchCache();
    return (query: string, filter: NoteFilter, taskDocs: SearchDoc[] = []) =>
      noteListContents({
        sorted: sortNotes(notes, 'updated'),
        filter,
        query,
        searchNotes: (q, options) => cache.search(docs, q, options),
        accept: filterAcceptor(notes, filter),
        countTaskMatches: (q) => new SearchCache().count(taskDocs, q),
      });
  }

  it('a match inside the filter is found however many better matches lie outside it', () => {
    // 150 notes titled "plan" outrank the one tagged note that has the word only in its text.
    const outside = Array.from({ length: 150 }, () => note({ title: 'plan' }));
    const inside = note({ title: 'Garden', tags: ['home'] });
    const contents = setup([...outside, inside], { [inside.id]: 'Garden\nthe plan for May' });
    const rows = contents('plan', { kind: 'tag', path: 'home' }).rows;
    expect(rows.map((r) => r.note.id)).toEqual([inside.id]);
    expect(rows[0]!.snippet).toBe('the plan for May');
    expect(contents('plan', ALL_NOTES).rows).toHaveLength(100);
  });

  it('search rows keep relevance order inside the filter; a blank query lists the filter sorted', () => {
    const x = note({ title: 'Other', tags: ['work'], updated: '2024-03-01T00:00:00.000Z' });
    const y = note({ title: 'Budget', tags: ['work/zeku'], updated: '2024-01-01T00:00:00.000Z' });
    const z = note({ title: 'Budget', tags: ['home'] });
    const contents = setup([x, y, z], { [x.id]: 'budget lines' });
    const work: NoteFilter = { kind: 'tag', path: 'work' };
    expect(contents('budget', work).rows.map((r) => r.note.id)).toEqual([y.id, x.id]);
    expect(contents('  ', work)).toEqual({ rows: [{ note: x }, { note: y }], searching: false, taskMatches: 0 });
  });

  it('counts matching live tasks with no limit', () => {
    const tasks = Array.from({ length: 130 }, (_, i) => ({ id: `t${i}`, title: `call ${i}` }));
    const taskDocs = tasksAsSearchDocs([...tasks, { id: 'gone', title: 'call', archivedAt: 'x' }]);
    const contents = setup([note({ title: 'call' })], {});
    expect(contents('call', ALL_NOTES, taskDocs).taskMatches).toBe(130);
  });
});
