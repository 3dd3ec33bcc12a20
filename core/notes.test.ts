import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { Workspace, clampDailyReminder } from './workspace';
import { advanceClock, useFreshWorkspace } from './testing/freshWorkspace';

const T0 = Date.parse('2025-01-10T12:00:00.000Z');
const DAY = 86_400_000;

let ws: Workspace;
useFreshWorkspace(T0, (fresh) => (ws = fresh));

const advance = advanceClock;

describe('root document', () => {
  it('names the document after the space and holds seven maps', () => {
    expect(ws.doc.guid).toBe('zeku:default');
    expect(new Workspace('01ABC').doc.guid).toBe('zeku:01ABC');
    expect([...ws.doc.share.keys()].sort()).toEqual(
      ['bodies', 'canvases', 'meta', 'notes', 'projects', 'tasks', 'versions'],
    );
  });

  it('runs an action as one transaction with origin "local", nested calls joining it', () => {
    const origins: unknown[] = [];
    ws.doc.on('afterTransaction', (tr: Y.Transaction) => origins.push(tr.origin));
    const result = ws.transact(() => {
      ws.createNote({ title: 'a' });
      ws.transact(() => ws.createNote({ title: 'b' }));
      return 7;
    });
    expect(result).toBe(7);
    expect(origins).toEqual(['local']);
  });

  it('stores each field of a record under its own key', () => {
    const note = ws.createNote({ title: 'T', tags: ['x'] });
    const map = ws.notes.get(note.id);
    expect(map).toBeInstanceOf(Y.Map);
    expect([...(map as Y.Map<unknown>).keys()].sort()).toEqual(['created', 'id', 'tags', 'title', 'updated']);
  });

  it('returns plain copies that cannot change the document', () => {
    const note = ws.createNote({ tags: ['a'] });
    const read = ws.getNote(note.id);
    read?.tags.push('mutated');
    note.tags.push('mutated');
    expect(ws.getNote(note.id)?.tags).toEqual(['a']);
  });
});

describe('createNote', () => {
  it('takes title and tags from a body with frontmatter and stores the whole body', () => {
    const body = '---\ntags: [a, b]\n---\n# Hello';
    const note = ws.createNote({ body });
    expect(note).toMatchObject({ title: 'Hello', tags: ['a', 'b'], created: '2025-01-10T12:00:00.000Z' });
    expect(note.updated).toBe(note.created);
    expect(ws.noteText(note.id).toString()).toBe(body);
  });

  it('prefers explicit fields and takes nothing else from the init', () => {
    const init = { id: 'N1', title: 'Given', tags: ['t'], created: '2020-01-01T00:00:00.000Z', body: '# Parsed', pinned: true };
    const note = ws.createNote(init);
    expect(note).toEqual({ id: 'N1', title: 'Given', tags: ['t'], created: '2020-01-01T00:00:00.000Z', updated: '2025-01-10T12:00:00.000Z' });
  });

  it('creates the body as a sub-document without garbage collection', () => {
    const note = ws.createNote();
    const body = ws.noteBody(note.id);
    expect(body.guid).toBe(`zeku:note:${note.id}`);
    expect(body.gc).toBe(false);
    expect(ws.noteBody(note.id)).toBe(body);
    expect(ws.bodies.get(note.id)).toBe(body);
  });
});

describe('listing and updating', () => {
  it('lists newest first by identifier, even when a restored copy has an older creation time', () => {
    const first = ws.createNote({ title: '1' });
    advance(5);
    const second = ws.createNote({ title: '2' });
    advance(5);
    const restored = ws.createNote({ title: 'restored', created: '2001-01-01T00:00:00.000Z' });
    ws.archiveNote(first.id);
    ws.trashNote(second.id);
    expect(ws.listNotes().map((n) => n.title)).toEqual(['restored', '2', '1']);
    expect(restored.created < first.created).toBe(true);
  });

  it('writes a patch with a stamp; an absent value deletes the field; an empty patch only stamps', () => {
    const note = ws.createNote({ title: 'a' });
    ws.updateNote(note.id, { linkedTaskId: 'T1' });
    advance(1000);
    ws.updateNote(note.id, { title: 'b', linkedTaskId: undefined });
    expect(ws.getNote(note.id)).toEqual({ ...note, title: 'b', updated: '2025-01-10T12:00:01.000Z' });
    expect(ws.notes.get(note.id)?.has('linkedTaskId')).toBe(false);
    advance(1000);
    ws.updateNote(note.id, {});
    expect(ws.getNote(note.id)?.updated).toBe('2025-01-10T12:00:02.000Z');
  });
});

describe('pinning', () => {
  it('puts a newly pinned note first and leaves a pinned note alone', () => {
    const [a, b] = [ws.createNote({ title: 'a' }), ws.createNote({ title: 'b' })];
    ws.pinNote(a.id);
    expect(ws.getNote(a.id)).toMatchObject({ pinned: true, pinOrder: 0 });
    advance(1000);
    ws.pinNote(b.id);
    expect(ws.getNote(b.id)?.pinOrder).toBe(-1024);
    const before = ws.getNote(b.id);
    advance(1000);
    ws.pinNote(b.id);
    expect(ws.getNote(b.id)).toEqual(before);
    expect(ws.pinnedNotes().map((n) => n.title)).toEqual(['b', 'a']);
  });

  it('lists only active pinned notes, equal keys by identifier', () => {
    const notes = ['a', 'b', 'c', 'd'].map((title) => ws.createNote({ title, id: title.toUpperCase() }));
    for (const note of notes) ws.updateNote(note.id, { pinned: true, pinOrder: 5 });
    ws.updateNote('A', { pinOrder: undefined });
    ws.archiveNote('C');
    ws.trashNote('D');
    expect(ws.pinnedNotes().map((n) => n.id)).toEqual(['A', 'B']);
  });

  it('unpins by storing false and removing the key', () => {
    const note = ws.createNote();
    ws.pinNote(note.id);
    ws.unpinNote(note.id);
    expect(ws.getNote(note.id)?.pinned).toBe(false);
    expect(ws.notes.get(note.id)?.has('pinOrder')).toBe(false);
  });

  it.each([
    { before: 'A', order: ['C', 'A', 'B'] },
    { before: 'B', order: ['A', 'C', 'B'] },
    { before: undefined, order: ['A', 'B', 'C'] },
    { before: 'gone', order: ['A', 'B', 'C'] },
  ])('moves a pinned note before $before', ({ before, order }) => {
    for (const id of ['C', 'B', 'A']) {
      ws.createNote({ id });
      ws.pinNote(id);
    }
    expect(ws.pinnedNotes().map((n) => n.id)).toEqual(['A', 'B', 'C']);
    expect(ws.movePinnedNote('C', before)).toBe(true);
    expect(ws.pinnedNotes().map((n) => n.id)).toEqual(order);
  });

  it('refuses to move a note that is not pinned', () => {
    const note = ws.createNote();
    expect(ws.movePinnedNote(note.id)).toBe(false);
    expect(ws.getNote(note.id)?.pinOrder).toBeUndefined();
  });
});

describe('archive, trash and purge', () => {
  it('stores archive and trash as independent fields', () => {
    const note = ws.createNote();
    ws.archiveNote(note.id);
    ws.trashNote(note.id);
    expect(ws.getNote(note.id)).toMatchObject({ archived: true, deletedAt: '2025-01-10T12:00:00.000Z' });
    ws.restoreNote(note.id);
    ws.unarchiveNote(note.id);
    expect(ws.getNote(note.id)?.archived).toBe(false);
    expect(ws.notes.get(note.id)?.has('deletedAt')).toBe(false);
  });

  it('expires a note strictly after 30 days and keeps those asked for', () => {
    const [a, b, c] = [ws.createNote(), ws.createNote(), ws.createNote()];
    ws.trashNote(a.id);
    ws.trashNote(b.id);
    advance(30 * DAY);
    expect(ws.expiredNotes()).toEqual([]);
    advance(1);
    expect(ws.expiredNotes().sort()).toEqual([a.id, b.id].sort());
    expect(ws.expiredNotes(40 * DAY)).toEqual([]);
    expect(ws.purgeExpiredNotes(undefined, new Set([b.id]))).toEqual([a.id]);
    expect(ws.listNotes().map((n) => n.id).sort()).toEqual([b.id, c.id].sort());
  });

  it('purges every expired note in one change of the document', () => {
    const notes = [ws.createNote(), ws.createNote(), ws.createNote()];
    for (const note of notes) ws.trashNote(note.id);
    advance(31 * DAY);
    let changes = 0;
    ws.doc.on('update', () => changes++);
    expect(ws.purgeExpiredNotes().sort()).toEqual(notes.map((n) => n.id).sort());
    expect([changes, ws.listNotes()]).toEqual([1, []]);
    ws.purgeExpiredNotes();
    expect(changes).toBe(1);
  });

  it('purges metadata, body and versions together', () => {
    const note = ws.createNote({ body: 'text' });
    ws.addNoteVersion(note.id, 'snap');
    ws.purgeNote(note.id);
    expect([ws.notes.has(note.id), ws.bodies.has(note.id), ws.versions.has(note.id)]).toEqual([false, false, false]);
  });
});

describe('note flags', () => {
  it.each([
    ['setNoteOpenAtEnd', 'openAtEnd'],
    ['setNoteTypewriter', 'typewriter'],
  ] as const)('%s stores true or nothing and skips an unchanged value', (method, field) => {
    const note = ws.createNote();
    advance(1000);
    ws[method](note.id, false);
    expect(ws.getNote(note.id)).toEqual(note);
    ws[method](note.id, true);
    expect(ws.getNote(note.id)?.[field]).toBe(true);
    ws[method](note.id, false);
    expect(ws.notes.get(note.id)?.has(field)).toBe(false);
  });
});

describe('tags across notes', () => {
  it('renames a branch at segment boundaries and merges duplicates in one transaction', () => {
    const a = ws.createNote({ tags: ['work/zeku', 'workshop'] });
    const b = ws.createNote({ tags: ['work/x', 'jobs/x'] });
    const c = ws.createNote({ tags: ['other'] });
    let transactions = 0;
    ws.doc.on('afterTransaction', () => transactions++);
    expect(ws.renameTagPath('work', 'jobs')).toBe(2);
    expect(transactions).toBe(1);
    expect([a, b, c].map((n) => ws.getNote(n.id)?.tags)).toEqual([['jobs/zeku', 'workshop'], ['jobs/x'], ['other']]);
  });

  it.each([
    ['', 'x'],
    ['x', ''],
    ['x', 'x'],
  ])('renameTagPath(%j, %j) changes nothing', (from, to) => {
    ws.createNote({ tags: ['x'] });
    expect(ws.renameTagPath(from, to)).toBe(0);
    expect(ws.listNotes()[0]?.tags).toEqual(['x']);
  });

  it('removes a tag with its branch but not a longer name', () => {
    const a = ws.createNote({ tags: ['work', 'work/zeku', 'working'] });
    ws.createNote({ tags: ['home'] });
    expect(ws.removeTagPath('work')).toBe(1);
    expect(ws.removeTagPath('')).toBe(0);
    expect(ws.getNote(a.id)?.tags).toEqual(['working']);
  });
});

describe('reserved tags, decks and templates', () => {
  it('reads the default for an absent or blank stored name, and the stored name untrimmed', () => {
    expect(ws.reservedTag('cards')).toBe('cards');
    ws.meta.set('reservedTags', { cards: '   ', templates: ' tpl' });
    expect([ws.reservedTag('cards'), ws.reservedTag('templates')]).toEqual(['cards', ' tpl']);
    expect(ws.isReservedTag(' tpl')).toBe(true);
    expect(ws.isReservedTag('templates')).toBe(false);
  });

  it('renames a reserved tag with every note carrying it', () => {
    const deck = ws.createNote({ tags: ['cards', 'cards/french'] });
    expect(ws.renameReservedTag('cards', '  my/cards ')).toBe(true);
    expect(ws.reservedTag('cards')).toBe('my cards');
    expect(ws.getNote(deck.id)?.tags).toEqual(['my cards', 'my cards/french']);
    expect(ws.meta.get('reservedTags')).toEqual({ cards: 'my cards' });
  });

  it.each([
    ['an empty name', ' / '],
    ['the same name', ' cards '],
    ["the other kind's name", 'templates'],
  ])('refuses %s and writes nothing', (_, name) => {
    const note = ws.createNote({ tags: ['cards'] });
    const state = Y.encodeStateAsUpdate(ws.doc);
    expect(ws.renameReservedTag('cards', name)).toBe(false);
    expect(Y.encodeStateAsUpdate(ws.doc)).toEqual(state);
    expect(ws.getNote(note.id)?.tags).toEqual(['cards']);
  });

  it('makes and unmakes decks, and lists active decks and templates', () => {
    const plain = ws.createNote({ tags: ['x'] });
    const template = ws.createNote({ tags: ['templates/daily'] });
    const archivedTemplate = ws.createNote({ tags: ['templates'] });
    ws.archiveNote(archivedTemplate.id);
    ws.setNoteDeck(plain.id, true);
    expect(ws.getNote(plain.id)?.tags).toEqual(['x', 'cards']);
    expect(ws.deckNotes().map((n) => n.id)).toEqual([plain.id]);
    expect(ws.templateNotes().map((n) => n.id)).toEqual([template.id]);
    ws.updateNote(plain.id, { tags: ['x', 'cards', 'cards/sub'] });
    ws.setNoteDeck(plain.id, false);
    expect(ws.getNote(plain.id)?.tags).toEqual(['x']);
    expect(ws.isDeckNote({ tags: ['cardsharp'] })).toBe(false);
  });

  it('leaves a note already in the asked state untouched', () => {
    const note = ws.createNote({ tags: ['cards/a'] });
    advance(1000);
    ws.setNoteDeck(note.id, true);
    expect(ws.getNote(note.id)).toEqual(note);
  });
});

describe('note versions', () => {
  it('appends versions oldest first, labels only when given', () => {
    const note = ws.createNote();
    const first = ws.addNoteVersion(note.id, 's1');
    const second = ws.addNoteVersion(note.id, 's2', 'named');
    expect(first).toEqual({ id: expect.any(String), at: '2025-01-10T12:00:00.000Z', snapshot: 's1' });
    expect(ws.noteVersions(note.id)).toEqual([first, second]);
    expect(second?.label).toBe('named');
  });

  it('evicts the oldest unnamed versions beyond the limit and keeps named ones', () => {
    const note = ws.createNote();
    ws.addNoteVersion(note.id, 'named-0', 'keep');
    for (let i = 1; i <= 200; i++) ws.addNoteVersion(note.id, `auto-${i}`, undefined, 200);
    ws.addNoteVersion(note.id, 'named-1', 'keep too', 200);
    expect(ws.noteVersions(note.id)).toHaveLength(202);
    ws.addNoteVersion(note.id, 'auto-201', '', 200);
    const snapshots = ws.noteVersions(note.id).map((v) => v.snapshot);
    expect(snapshots).toHaveLength(202);
    expect(snapshots.slice(0, 3)).toEqual(['named-0', 'auto-2', 'auto-3']);
    expect(snapshots.slice(-2)).toEqual(['named-1', 'auto-201']);
  });

  it('evicts several surplus versions at once when the limit shrinks', () => {
    const note = ws.createNote();
    ws.addNoteVersion(note.id, 'u1');
    ws.addNoteVersion(note.id, 'N', 'named');
    for (const snapshot of ['u2', 'u3', 'u4', 'u5']) ws.addNoteVersion(note.id, snapshot);
    ws.addNoteVersion(note.id, 'u6', undefined, 2);
    expect(ws.noteVersions(note.id).map((v) => v.snapshot)).toEqual(['N', 'u5', 'u6']);
  });

  it('uses a limit of 50 by default', () => {
    const note = ws.createNote();
    for (let i = 0; i < 52; i++) ws.addNoteVersion(note.id, String(i));
    expect(ws.noteVersions(note.id).map((v) => v.snapshot)[0]).toBe('2');
  });

  it('labels and unlabels a version', () => {
    const note = ws.createNote();
    const version = ws.addNoteVersion(note.id, 's');
    expect(ws.labelNoteVersion(note.id, version?.id ?? '', 'Draft')).toBe(true);
    expect(ws.noteVersions(note.id)[0]?.label).toBe('Draft');
    expect(ws.labelNoteVersion(note.id, version?.id ?? '', '')).toBe(true);
    expect(ws.noteVersions(note.id)[0]).not.toHaveProperty('label');
    expect(ws.labelNoteVersion(note.id, 'nope', 'x')).toBe(false);
  });
});

describe('daily reminder', () => {
  it('reads the current key, then the key of older builds', () => {
    expect(ws.dailyReminder()).toBe('');
    ws.meta.set('longWill', 'old text');
    expect(ws.dailyReminder()).toBe('old text');
    ws.meta.set('dailyReminder', 'new text');
    expect(ws.dailyReminder()).toBe('new text');
  });

  it('stores the clamped text untrimmed and drops the old key', () => {
    ws.meta.set('longWill', 'old');
    expect(ws.setDailyReminder(' drink water ')).toBe(' drink water ');
    expect(ws.meta.get('dailyReminder')).toBe(' drink water ');
    expect(ws.meta.has('longWill')).toBe(false);
  });

  it('deletes both keys for a blank text and returns the text', () => {
    ws.meta.set('longWill', 'old');
    ws.meta.set('dailyReminder', 'x');
    expect(ws.setDailyReminder('   ')).toBe('   ');
    expect([ws.meta.has('dailyReminder'), ws.meta.has('longWill')]).toEqual([false, false]);
  });

  it('counts code points, never cutting a character in half', () => {
    expect(clampDailyReminder('😀'.repeat(401))).toBe('😀'.repeat(400));
    expect(clampDailyReminder('a'.repeat(399) + '😀b')).toBe('a'.repeat(399) + '😀');
    ws.meta.set('dailyReminder', 'x'.repeat(500));
    expect(ws.dailyReminder()).toHaveLength(400);
  });
});

describe('operations on a missing note', () => {
  it('do nothing and return false, none or an empty list', () => {
    const state = Y.encodeStateAsUpdate(ws.doc);
    const results = [
      ws.getNote('missing'),
      ws.updateNote('missing', { title: 'x' }),
      ws.pinNote('missing'),
      ws.unpinNote('missing'),
      ws.movePinnedNote('missing'),
      ws.archiveNote('missing'),
      ws.unarchiveNote('missing'),
      ws.trashNote('missing'),
      ws.restoreNote('missing'),
      ws.purgeNote('missing'),
      ws.setNoteOpenAtEnd('missing', true),
      ws.setNoteTypewriter('missing', true),
      ws.setNoteDeck('missing', true),
      ws.addNoteVersion('missing', 's'),
      ws.labelNoteVersion('missing', 'v', 'l'),
    ];
    expect(results).toEqual([undefined, undefined, undefined, undefined, false, undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined, false]);
    expect(ws.noteVersions('missing')).toEqual([]);
    expect(Y.encodeStateAsUpdate(ws.doc)).toEqual(state);
  });
});
