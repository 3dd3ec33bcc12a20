// The notes list beside the note: the search box, the order menu and "+", then the notes of the
// library's filter (or the search hits inside it), drawn only where the list is scrolled to.
import { memo, useCallback, useMemo, useRef, useState } from 'react';
import type { NoteMeta } from '../../../core/model';
import { SearchCache, tasksAsSearchDocs } from '../../../core/search';
import { tr, useLanguage } from '../../i18n';
import { indexedText, searchNotes } from '../../search';
import { useQuery } from '../hooks';
import { useShell } from '../shellContext';
import { Icon } from '../ui/icons';
import { Menu, MenuButton, MenuItem } from '../ui/Menu';
import { deleteNotePermanently, moveNoteToTrash, restoreToActive } from './noteActions';
import { emptyListMessage } from './noteFilter';
import { loadEditor } from '../../editor/loadEditor';
import { acceptsNote, dropNoteOnPinned, dropNoteOnZone, linkTitleForEditorDrop } from './noteDrop';
import { useTreeDrag, type TreeDrag } from '../drag/useTreeDrag';
import { dropClass } from '../drag/dragRules';
import { filterAcceptor, isBlankQuery, noteListContents } from './noteListContents';
import { NOTE_SORT_LABELS, NOTE_SORTS, readNoteSort, sortNotes, writeNoteSort, type NoteSort } from './noteOrder';
import { useIndexedTextVersion, useNotes } from './useNotes';
import { notePreview } from './notePreview';
import { useVirtualRows } from './useVirtualRows';
import '../lists.css';

export const NOTE_ROW_HEIGHT = 60;
const NOTE_ZONES = ['data-note-drop', 'data-canvas-drop'] as const;
const MENU_WIDTH = 188;
const MENU_HEIGHT = 184;

export function NotesList() {
  useLanguage();
  const { workspace, nav } = useShell();
  const filter = nav.noteFilter;
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<NoteSort>(readNoteSort);
  const [menu, setMenu] = useState<{ note: NoteMeta; left: number; top: number } | null>(null);
  const textVersion = useIndexedTextVersion();
  const notes = useNotes();
  const sorted = useMemo(() => sortNotes(notes, sort), [notes, sort]);
  const taskDocs = useQuery((ws) => (isBlankQuery(query) ? [] : tasksAsSearchDocs(ws.listTasks())), [isBlankQuery(query)]);
  // One acceptor per filter and set of notes, so the search narrows keystroke by keystroke.
  const accept = useMemo(() => filterAcceptor(notes, filter), [notes, filter]);
  // Kept between keystrokes, so counting the tasks narrows as the query grows.
  const taskSearch = useMemo(() => new SearchCache(), []);
  const contents = useMemo(
    () => noteListContents({ sorted, filter, query, searchNotes, accept, countTaskMatches: (typed) => taskSearch.count(taskDocs, typed) }),
    // The text version changes what the search finds.
    [sorted, filter, query, accept, taskDocs, taskSearch, textVersion],
  );
  const box = useRef<HTMLDivElement>(null);
  const extraRow = contents.taskMatches > 0 ? 1 : 0;
  const rowCount = contents.rows.length + extraRow;
  const view = useVirtualRows(box, rowCount, NOTE_ROW_HEIGHT);
  const shelf = filter.kind === 'archive' || filter.kind === 'trash';
  const lastPinned = useMemo(
    () => (shelf || contents.searching ? -1 : contents.rows.findLastIndex((row) => row.note.pinned === true)),
    [shelf, contents],
  );

  // Previews are made only for rows on screen and kept while the text stays the same.
  const previews = useRef(new Map<string, { text: string; preview: string }>());
  const previewOf = useCallback(
    (note: NoteMeta): string => {
      const text = indexedText(note.id);
      const known = previews.current.get(note.id);
      if (known && known.text === text) return known.preview;
      const preview = notePreview(text, note.title, undefined, workspace.isDeckNote(note));
      previews.current.set(note.id, { text, preview });
      return preview;
    },
    [workspace],
  );

  // Any row can be picked up; only pinned rows are places among which a note moves.
  const drag = useTreeDrag({
    attr: 'data-pinned-note',
    zones: NOTE_ZONES,
    onDrop: (dragged, target) => {
      if (target.position !== 'inside') dropNoteOnPinned(workspace, dragged, target.id, target.position);
    },
    onZoneDrop: (dragged, zone, point) => {
      if (zone === 'editor') {
        const title = linkTitleForEditorDrop(workspace, dragged, nav.noteId);
        if (title !== null) void loadEditor().then((editor) => editor.insertWikiLinkAtPoint(title, point), () => undefined);
        return;
      }
      const leaves = zone === 'trash' && nav.noteId === dragged && acceptsNote(workspace, dragged, zone);
      if (dropNoteOnZone(workspace, dragged, zone) && leaves) nav.selectNote(null);
    },
  });

  const createNote = () => {
    const note = workspace.createNote(filter.kind === 'tag' ? { tags: [filter.path] } : {});
    setQuery('');
    nav.selectNote(note.id);
  };

  const chooseSort = (next: NoteSort) => {
    setSort(next);
    writeNoteSort(next);
  };

  // Stable, so the rows on screen are not drawn again at every scroll step.
  const openMenu = useCallback((note: NoteMeta, x: number, y: number) => {
    setMenu({ note, left: Math.min(x, window.innerWidth - MENU_WIDTH), top: Math.min(y, window.innerHeight - MENU_HEIGHT) });
  }, []);

  const rows = [];
  for (let index = view.first; index < view.last; index++) {
    const top = index * NOTE_ROW_HEIGHT;
    const row = contents.rows[index];
    if (!row) {
      rows.push(
        <button key="in-tasks" type="button" className="note-row in-tasks" style={{ top }} onClick={() => nav.openGlobalSearch(query)}>
          {tr('in-tasks-value', { count: contents.taskMatches })} <span aria-hidden="true">›</span>
        </button>,
      );
      continue;
    }
    rows.push(
      <NoteRow
        key={row.note.id}
        note={row.note}
        top={top}
        detail={row.snippet ?? previewOf(row.note)}
        shelf={filter.kind === 'archive' || filter.kind === 'trash' ? filter.kind : null}
        selected={row.note.id === nav.noteId}
        lastPinned={index === lastPinned}
        onOpen={nav.selectNote}
        onMenu={openMenu}
        onPress={drag.onPress}
        suppressClick={drag.shouldSuppressClick}
        dragging={drag.state.draggingId === row.note.id}
        mark={dropClass(drag.state.target, row.note.id)}
      />,
    );
  }

  return (
    // What the rows were made for: tests and the benchmark wait on these to know the list has caught up.
    <div
      className="notes-list"
      data-testid="notes-list"
      data-shown-query={query}
      data-shown-filter={filter.kind === 'tag' ? `tag:${filter.path}` : filter.kind}
      data-shown-sort={sort}
    >
      <div className="notes-list-header">
        <input
          type="search"
          className="notes-search"
          placeholder={tr('search')}
          aria-label={tr('search')}
          value={query}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => setQuery(event.target.value)}
        />
        <MenuButton
          className="icon-button sort-button"
          label={tr('note-order')}
          title={tr('order-value', { order: tr(NOTE_SORT_LABELS[sort]).toLocaleLowerCase() })}
          face={<span aria-hidden="true">⇅</span>}
        >
          {(close) =>
            NOTE_SORTS.map((option) => (
              <MenuItem
                key={option}
                role="menuitemradio"
                checked={option === sort}
                onSelect={() => {
                  chooseSort(option);
                  close();
                }}
              >
                {tr(NOTE_SORT_LABELS[option])}
              </MenuItem>
            ))
          }
        </MenuButton>
        {filter.kind !== 'trash' && (
          <button type="button" className="icon-button" aria-label={tr('new-note')} title={tr('new-note')} onClick={createNote}>
            <span aria-hidden="true">+</span>
          </button>
        )}
      </div>
      <div ref={box} className="notes-scroll" role="list" aria-label={tr('notes')}>
        {rowCount === 0 ? (
          <p className="list-empty">{tr(emptyListMessage(filter, contents.searching))}</p>
        ) : (
          <div className="virtual-space" style={{ height: view.total }}>
            {rows}
          </div>
        )}
      </div>
      {menu && <NoteMenu note={menu.note} left={menu.left} top={menu.top} onClose={() => setMenu(null)} />}
    </div>
  );
}

interface NoteRowProps {
  note: NoteMeta;
  top: number;
  detail: string;
  shelf: 'archive' | 'trash' | null;
  selected: boolean;
  lastPinned: boolean;
  onOpen(id: string): void;
  onMenu(note: NoteMeta, x: number, y: number): void;
  onPress: TreeDrag['onPress'];
  suppressClick(): boolean;
  dragging: boolean;
  /** The insertion mark while this row is the drop target. */
  mark: string;
}

const NoteRow = memo(function NoteRow({ note, top, detail, shelf, selected, lastPinned, onOpen, onMenu, onPress, suppressClick, dragging, mark }: NoteRowProps) {
  const { workspace } = useShell();
  const title = note.title.trim() === '' ? tr('untitled') : note.title;
  const pinnedRow = note.pinned === true && shelf === null;
  const classes = ['note-row'];
  if (selected) classes.push('selected');
  if (lastPinned) classes.push('last-pinned');
  if (dragging) classes.push('dragging');
  if (mark) classes.push(mark);
  const stop = (action: () => void) => (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <div
      role="listitem"
      tabIndex={0}
      className={classes.join(' ')}
      style={{ top }}
      data-note-id={note.id}
      data-pinned-note={pinnedRow ? note.id : undefined}
      aria-current={selected ? 'true' : undefined}
      onPointerDown={(event) => onPress(note.id, event)}
      onClick={() => {
        if (!suppressClick()) onOpen(note.id);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && event.target === event.currentTarget) onOpen(note.id);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(note, event.clientX, event.clientY);
      }}
    >
      <div className="note-row-line">
        {pinnedRow && (
          <button type="button" className="pin-button" title={tr('unpin')} aria-label={tr('unpin-note')} onClick={stop(() => workspace.unpinNote(note.id))}>
            <span aria-hidden="true">⚑</span>
          </button>
        )}
        <span className="note-row-title">{title}</span>
        {note.published !== undefined && (
          <span className="published-mark" title={tr('note-is-published')} aria-label={tr('note-is-published')} role="img">
            ●
          </span>
        )}
        {shelf !== null && (
          <span className="row-actions">
            <button
              type="button"
              className="icon-button"
              title={tr(shelf === 'trash' ? 'restore' : 'restore-from-archive')}
              aria-label={tr(shelf === 'trash' ? 'restore' : 'restore-from-archive')}
              onClick={stop(() => restoreToActive(note.id))}
            >
              <span aria-hidden="true">↺</span>
            </button>
            {shelf === 'archive' ? (
              <button type="button" className="icon-button" title={tr('move-to-trash')} aria-label={tr('move-to-trash')} onClick={stop(() => moveNoteToTrash(note.id))}>
                <Icon name="trash" />
              </button>
            ) : (
              <button
                type="button"
                className="icon-button danger"
                title={tr('delete-permanently')}
                aria-label={tr('delete-permanently')}
                onClick={stop(() => void deleteNotePermanently(note.id))}
              >
                <span aria-hidden="true">×</span>
              </button>
            )}
          </span>
        )}
      </div>
      <div className="note-row-detail">{detail}</div>
    </div>
  );
});

function NoteMenu({ note, left, top, onClose }: { note: NoteMeta; left: number; top: number; onClose(): void }) {
  const { workspace, nav } = useShell();
  const trashed = note.deletedAt !== undefined;
  const active = !trashed && note.archived !== true;
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  const closeIfOpen = () => {
    if (nav.noteId === note.id) nav.selectNote(null);
  };
  return (
    <Menu label={tr('note-actions')} onClose={onClose} position={{ left, top }}>
      {active && (
        <MenuItem onSelect={run(() => (note.pinned === true ? workspace.unpinNote(note.id) : workspace.pinNote(note.id)))}>
          {tr(note.pinned === true ? 'unpin' : 'pin')}
        </MenuItem>
      )}
      {!trashed && (
        <MenuItem onSelect={run(() => workspace.setNoteOpenAtEnd(note.id, note.openAtEnd !== true))}>
          {tr(note.openAtEnd === true ? 'open-at-the-start' : 'open-at-the-end')}
        </MenuItem>
      )}
      {active && !workspace.isDeckNote(note) && <MenuItem onSelect={run(() => workspace.setNoteDeck(note.id, true))}>{tr('make-a-deck')}</MenuItem>}
      {trashed ? (
        <MenuItem onSelect={run(() => restoreToActive(note.id))}>{tr('restore')}</MenuItem>
      ) : note.archived === true ? (
        <MenuItem onSelect={run(() => restoreToActive(note.id))}>{tr('restore-from-archive')}</MenuItem>
      ) : (
        <MenuItem onSelect={run(() => workspace.archiveNote(note.id))}>{tr('archive-2')}</MenuItem>
      )}
      {trashed ? (
        <MenuItem
          danger
          onSelect={run(() => {
            closeIfOpen();
            void deleteNotePermanently(note.id);
          })}
        >
          {tr('delete-permanently')}
        </MenuItem>
      ) : (
        <MenuItem
          danger
          onSelect={run(() => {
            closeIfOpen();
            moveNoteToTrash(note.id);
          })}
        >
          {tr('delete')}
        </MenuItem>
      )}
    </Menu>
  );
}
