import { describe, expect, it } from 'vitest';
import { useFreshWorkspace } from '../../../core/testing/freshWorkspace';
import type { Workspace } from '../../../core/workspace';
import { dropNoteOnPinned, dropNoteOnZone, linkTitleForEditorDrop } from './noteDrop';

let ws: Workspace;
useFreshWorkspace(Date.parse('2024-05-01T10:00:00.000Z'), (fresh) => (ws = fresh));

const state = (id: string) => {
  const note = ws.getNote(id)!;
  return { archived: note.archived === true, trashed: note.deletedAt !== undefined, tags: note.tags };
};

describe('dropping a note', () => {
  it.each([
    ['trashed', 'all', true, { archived: false, trashed: false, tags: [] }],
    ['trashed', 'archive', true, { archived: true, trashed: false, tags: [] }],
    ['archived', 'trash', true, { archived: false, trashed: true, tags: [] }],
    ['archived', 'all', true, { archived: false, trashed: false, tags: [] }],
    ['active', 'tag:work', true, { archived: false, trashed: false, tags: ['work'] }],
    ['archived', 'tag:work', false, { archived: true, trashed: false, tags: [] }],
    ['trashed', 'tag:work', false, { archived: false, trashed: true, tags: [] }],
    ['active', 'elsewhere', false, { archived: false, trashed: false, tags: [] }],
  ] as const)('a %s note on %s: done %s, then %o', (kind, zone, done, after) => {
    const note = ws.createNote();
    if (kind === 'trashed') ws.trashNote(note.id);
    if (kind === 'archived') ws.archiveNote(note.id);
    expect(dropNoteOnZone(ws, note.id, zone)).toBe(done);
    expect(state(note.id)).toEqual(after);
  });

  it('a tag the note has is not added twice; a missing note is refused', () => {
    const note = ws.createNote({ tags: ['work'] });
    expect(dropNoteOnZone(ws, note.id, 'tag:work')).toBe(true);
    expect(ws.getNote(note.id)!.tags).toEqual(['work']);
    expect(dropNoteOnZone(ws, 'missing', 'all')).toBe(false);
  });

  it('moves a pinned note before or after another; inside does nothing', () => {
    const [a, b, c] = [ws.createNote({ title: 'a' }), ws.createNote({ title: 'b' }), ws.createNote({ title: 'c' })];
    for (const note of [c, b, a]) ws.pinNote(note.id);
    const order = () => ws.pinnedNotes().map((n) => n.title);
    expect(order()).toEqual(['a', 'b', 'c']);
    expect(dropNoteOnPinned(ws, c.id, a.id, 'before')).toBe(true);
    expect(order()).toEqual(['c', 'a', 'b']);
    expect(dropNoteOnPinned(ws, c.id, b.id, 'after')).toBe(true);
    expect(order()).toEqual(['a', 'b', 'c']);
    expect(dropNoteOnPinned(ws, a.id, b.id, 'after')).toBe(true);
    expect(order()).toEqual(['b', 'a', 'c']);
    expect(dropNoteOnPinned(ws, a.id, c.id, 'inside')).toBe(false);
    expect(order()).toEqual(['b', 'a', 'c']);
  });

  it.each([
    ['an active note links to its trimmed title', '  Plans  ', 'active', false, 'Plans'],
    ['the open note itself links nowhere', 'Plans', 'active', true, null],
    ['a blank title links nowhere', '   ', 'active', false, null],
    ['a note in the trash links nowhere', 'Plans', 'trashed', false, null],
    ['an archived note links nowhere', 'Plans', 'archived', false, null],
  ] as const)('dropped on the open note: %s', (_name, title, kind, isOpen, linked) => {
    const note = ws.createNote({ title });
    const open = ws.createNote({ title: 'Open' });
    if (kind === 'trashed') ws.trashNote(note.id);
    if (kind === 'archived') ws.archiveNote(note.id);
    expect(linkTitleForEditorDrop(ws, note.id, isOpen ? note.id : open.id)).toBe(linked);
  });
});
