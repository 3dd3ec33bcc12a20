// The library: the note filters with their counts and the tag tree, whose branches can be renamed,
// moved (by dragging one onto another, or onto "All notes" for the top level) and deleted.
import { useMemo, useRef, useState } from 'react';
import { buildTagTree, movedTagPath, type TagNode } from '../../../core/tags';
import { isActiveNote } from '../../../core/notes';
import { localeTag, tr, useLanguage, type TranslationKey } from '../../i18n';
import { useQuery } from '../hooks';
import { useNotes } from '../notes/useNotes';
import { dropClass } from '../drag/dragRules';
import { useTreeDrag } from '../drag/useTreeDrag';
import { useShell } from '../shellContext';
import { Icon } from '../ui/icons';
import { SpaceSwitcher } from '../spaces/SpaceSwitcher';
import { Menu, MenuItem } from '../ui/Menu';
import { filterAfterTagDelete, filterAfterTagRename, noteMatchesFilter, sameFilter, type NoteFilter } from '../notes/noteFilter';
import { anyBranchOpen, canDropTag, hasBranches, renamedTagPath, tagRowIndent, toggleAllBranches, visibleTagRows } from './tagTreeRows';
import '../lists.css';
import { SyncBadge } from '../settings/SyncBadge';

const MENU_WIDTH = 228;
const MENU_HEIGHT = 116;
const TAG_ZONES = ['data-tag-root'] as const;

const TOP_FILTERS: readonly [NoteFilter, TranslationKey][] = [
  [{ kind: 'all' }, 'all-notes'],
  [{ kind: 'untagged' }, 'untagged'],
  [{ kind: 'published' }, 'published'],
];
const SHELF_FILTERS: readonly [NoteFilter, TranslationKey][] = [
  [{ kind: 'archive' }, 'archive'],
  [{ kind: 'trash' }, 'trash'],
];

export function Library() {
  const [language] = useLanguage();
  const { workspace, nav } = useShell();
  const filter = nav.noteFilter;
  const notes = useNotes();
  const reserved = useQuery((ws) => [ws.reservedTag('cards'), ws.reservedTag('templates')], []);
  const tree = useMemo(
    () => buildTagTree(notes.filter(isActiveNote).map((n) => n.tags), reserved, localeTag(language)),
    [notes, reserved, language],
  );
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [renaming, setRenaming] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ path: string; left: number; top: number } | null>(null);
  const isReserved = (path: string) => reserved.includes(path);
  const counts = useMemo(() => {
    const all = [...TOP_FILTERS, ...SHELF_FILTERS].map(([f]) => f);
    const totals = new Map<string, number>(all.map((f) => [f.kind, 0]));
    for (const note of notes) for (const f of all) if (noteMatchesFilter(note, f)) totals.set(f.kind, totals.get(f.kind)! + 1);
    return totals;
  }, [notes]);
  const count = (f: NoteFilter) => counts.get(f.kind) ?? 0;

  const toggle = (path: string) => {
    setExpanded((was) => {
      const next = new Set(was);
      if (!next.delete(path)) next.add(path);
      return next;
    });
  };

  const rename = (from: string, to: string) => {
    if (workspace.renameTagPath(from, to) === 0) return;
    nav.setNoteFilter(filterAfterTagRename(filter, from, to));
    setExpanded((was) => new Set([...was].map((path) => (path === from || path.startsWith(from + '/') ? to + path.slice(from.length) : path))));
  };

  const move = (from: string, parent: string | null) => {
    if (!canDropTag(tree, from, parent, isReserved)) return;
    rename(from, movedTagPath(from, parent));
  };

  const remove = (path: string) => {
    workspace.removeTagPath(path);
    nav.setNoteFilter(filterAfterTagDelete(filter, path));
  };

  // A branch dropped on a tag row, in any position, goes under it; on "All notes", to the top level.
  // Notes are dragged by the notes list, which reads the rows' note zones itself.
  const drag = useTreeDrag({
    attr: 'data-tag-branch',
    zones: TAG_ZONES,
    onDrop: (from, target) => move(from, target.id),
    onZoneDrop: (from) => move(from, null),
  });

  const filterRow = ([f, key]: readonly [NoteFilter, TranslationKey], extra?: object) => {
    const n = count(f);
    const zone = f.kind === 'all' || f.kind === 'archive' || f.kind === 'trash' ? f.kind : null;
    return (
      <button
        key={f.kind}
        type="button"
        className={sameFilter(f, filter) ? 'filter-row selected' : 'filter-row'}
        aria-current={sameFilter(f, filter) ? 'true' : undefined}
        data-note-drop={zone ?? undefined}
        onClick={() => nav.chooseNoteFilter(f)}
        {...extra}
      >
        <span className="filter-name">{tr(key)}</span>
        {n > 0 && <span className="filter-count">{n}</span>}
      </button>
    );
  };

  const rows = visibleTagRows(tree, expanded);
  return (
    <nav className="library" aria-label={tr('library')} data-testid="library">
      <div className="library-header">
        <SpaceSwitcher />
        <button type="button" className="icon-button" title={tr('hide-tags')} aria-label={tr('hide-left-panel')} onClick={() => nav.toggleColumn('tags')}>
          <span aria-hidden="true">‹</span>
        </button>
        <span className="spacer" />
        <button type="button" className="brand-button" title={tr('open-a-random-note')} onClick={() => nav.openRandomNote()}>
          Zeku
        </button>
        <SyncBadge onClick={nav.openSettings} />
      </div>
      <div className="library-tools">
        <button
          type="button"
          className="icon-button"
          disabled={!hasBranches(tree)}
          title={tr(anyBranchOpen(tree, expanded) ? 'collapse-all-branches' : 'expand-all-branches')}
          aria-label={tr(anyBranchOpen(tree, expanded) ? 'collapse-all-branches' : 'expand-all-branches')}
          onClick={() => setExpanded(toggleAllBranches(tree, expanded))}
        >
          <span aria-hidden="true">{anyBranchOpen(tree, expanded) ? '⊟' : '⊞'}</span>
        </button>
      </div>
      <div className="library-scroll">
        {filterRow(TOP_FILTERS[0]!, { 'data-tag-root': 'root' })}
        {TOP_FILTERS.slice(1).map((entry) => filterRow(entry))}
        <hr />
        {tree.length === 0 ? (
          <p className="library-hint">{tr('add-a-tag-below-a-note-and-it-will-appear-here')}</p>
        ) : (
          <div role="tree" aria-label={tr('tags-sections-and-spaces')}>
            {rows.map(({ node, depth, open }) => (
              <TagRowView
                key={node.path}
                node={node}
                depth={depth}
                open={open}
                selected={filter.kind === 'tag' && filter.path === node.path}
                renaming={renaming === node.path}
                onToggle={() => toggle(node.path)}
                onSelect={() => {
                  if (node.children.length > 0) toggle(node.path);
                  nav.chooseNoteFilter({ kind: 'tag', path: node.path });
                }}
                onStartRename={() => {
                  if (!isReserved(node.path)) setRenaming(node.path);
                }}
                onRename={(name) => {
                  setRenaming(null);
                  const to = name === null ? null : renamedTagPath(node.path, name);
                  if (to !== null) rename(node.path, to);
                }}
                onMenu={(x, y) => setMenu({ path: node.path, left: Math.min(x, window.innerWidth - MENU_WIDTH), top: Math.min(y, window.innerHeight - MENU_HEIGHT) })}
                onPress={(event) => drag.onPress(node.path, event)}
                suppressClick={drag.shouldSuppressClick}
                mark={dropClass(drag.state.target, node.path)}
              />
            ))}
          </div>
        )}
        <hr />
        {SHELF_FILTERS.map((entry) => filterRow(entry))}
      </div>
      {menu && (
        <Menu label={tr('tags-sections-and-spaces')} onClose={() => setMenu(null)} position={{ left: menu.left, top: menu.top }}>
          <MenuItem
            disabled={isReserved(menu.path)}
            onSelect={() => {
              setMenu(null);
              setRenaming(menu.path);
            }}
          >
            {tr('rename')}
          </MenuItem>
          <MenuItem
            danger
            disabled={isReserved(menu.path)}
            onSelect={() => {
              setMenu(null);
              remove(menu.path);
            }}
          >
            {tr('delete-tag')}
          </MenuItem>
        </Menu>
      )}
    </nav>
  );
}

interface TagRowProps {
  node: TagNode;
  depth: number;
  open: boolean;
  selected: boolean;
  renaming: boolean;
  onToggle(): void;
  onSelect(): void;
  onStartRename(): void;
  /** The typed name, or null when renaming was cancelled. */
  onRename(name: string | null): void;
  onMenu(x: number, y: number): void;
  onPress(event: React.PointerEvent): void;
  suppressClick(): boolean;
  /** The insertion mark while this row is the drop target. */
  mark: string;
}

function TagRowView({ node, depth, open, selected, renaming, onToggle, onSelect, onStartRename, onRename, onMenu, onPress, suppressClick, mark }: TagRowProps) {
  const hasChildren = node.children.length > 0;
  const done = useRef(false);
  return (
    <div
      role="treeitem"
      tabIndex={0}
      aria-level={depth + 1}
      aria-expanded={hasChildren ? open : undefined}
      aria-selected={selected}
      className={['tag-tree-row', selected ? 'selected' : '', mark].filter(Boolean).join(' ')}
      style={{ paddingLeft: tagRowIndent(depth) }}
      title={node.path}
      data-note-drop={`tag:${node.path}`}
      data-tag-branch={node.path}
      onPointerDown={(event) => {
        if (!renaming) onPress(event);
      }}
      onClick={() => {
        if (!renaming && !suppressClick()) onSelect();
      }}
      onKeyDown={(event) => {
        if (renaming || event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onSelect();
        } else if (event.key === 'F2') {
          event.preventDefault();
          onStartRename();
        }
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(event.clientX, event.clientY);
      }}
    >
      <button
        type="button"
        className="disclosure"
        tabIndex={-1}
        style={{ visibility: hasChildren ? 'visible' : 'hidden' }}
        title={tr(open ? 'collapse' : 'expand')}
        aria-label={tr(open ? 'collapse' : 'expand')}
        onClick={(event) => {
          event.stopPropagation();
          onToggle();
        }}
      >
        <span aria-hidden="true">{open ? '▾' : '▸'}</span>
      </button>
      {renaming ? (
        <input
          className="tag-rename"
          aria-label={tr('rename')}
          defaultValue={node.name}
          autoFocus
          onFocus={(event) => {
            done.current = false;
            event.target.select();
          }}
          onClick={(event) => event.stopPropagation()}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              done.current = true;
              onRename(event.currentTarget.value);
            } else if (event.key === 'Escape') {
              event.preventDefault();
              done.current = true;
              onRename(null);
            }
          }}
          onBlur={(event) => {
            if (!done.current) onRename(event.currentTarget.value);
          }}
        />
      ) : (
        <span className="tag-name">{node.name}</span>
      )}
      <span className="filter-count">{node.count > 0 ? node.count : ''}</span>
    </div>
  );
}
