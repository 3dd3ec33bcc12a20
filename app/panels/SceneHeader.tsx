// The one header row of the scene. Nothing in it moves when the notes list comes and goes, and in
// focus mode the note tools stay exactly under the pointer that pressed the focus button.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { tr, useLanguage } from '../i18n';
import { useQuery } from './hooks';
import { switcherViews, type MainView } from './navigation';
import { mounts } from './mounts';
import { useShell } from './shellContext';
import { IconButton } from './ui/IconButton';
import { SyncBadge } from './settings/SyncBadge';
import { Icon, type IconName } from './ui/icons';
import { MenuButton, MenuItem } from './ui/Menu';
import { deleteNotePermanently, restoreToActive } from './notes/noteActions';
import { workspace } from '../store';

/** At or below this width the view buttons fold into one menu button. */
export const SWITCHER_FOLD_WIDTH = 560;

// Views get their icons as their screens arrive.
const VIEW_ICONS: Partial<Record<MainView, IconName>> = { note: 'note', calendar: 'calendar', kanban: 'kanban' };

function ViewIcon({ view }: { view: MainView }) {
  const name = VIEW_ICONS[view];
  return name ? <Icon name={name} /> : <>{view.slice(0, 1).toUpperCase()}</>;
}
const VIEW_TITLES = { note: 'note', tasks: 'tasks', calendar: 'calendar', kanban: 'kanban', canvas: 'canvas', cards: 'cards' } as const;
const VIEW_ANNOUNCED = {
  note: 'open-note',
  tasks: 'tasks',
  calendar: 'open-calendar',
  kanban: 'open-kanban',
  canvas: 'open-canvases',
  cards: 'open-cards',
} as const;

/** Where the two tool groups stood before focus mode changed the layout. */
interface Anchors {
  left: number;
  right: number;
}

/**
 * The width a spacer needs to undo a shift of the group beside it: its current width plus the shift,
 * never below 0; none when the group moved by half a pixel or less. A leading spacer grows to move
 * its group right (shift = before − after); a trailing one grows to move it left (after − before).
 */
export function spacerWidth(current: number, shift: number): number | null {
  if (Math.abs(shift) <= 0.5) return null;
  return Math.max(0, current + shift);
}

function left(ref: RefObject<HTMLElement | null>): number {
  return ref.current?.getBoundingClientRect().left ?? 0;
}

function ViewSwitcher({ folded }: { folded: boolean }) {
  const { nav } = useShell();
  const views = switcherViews(nav.hiddenViews);
  const current = nav.shownView;
  const search = (
    <IconButton label={tr('search-notes-tasks-and-canvases')} title={tr('search-zeku-k')} onClick={() => nav.openGlobalSearch('')}>
      <Icon name="search" />
    </IconButton>
  );
  if (folded) {
    return (
      <div className="view-switcher">
        <MenuButton label={tr('main-view')} className="icon-button" face={<><ViewIcon view={current} /> ▾</>}>
          {(close) =>
            views.map((view) => (
              <MenuItem
                key={view}
                role="menuitemradio"
                checked={view === current}
                onSelect={() => {
                  nav.changeMainView(view);
                  close();
                }}
              >
                {tr(VIEW_TITLES[view])}
              </MenuItem>
            ))
          }
        </MenuButton>
        <span className="divider" />
        {search}
      </div>
    );
  }
  return (
    <div className="view-switcher" role="group" aria-label={tr('main-views')}>
      {views.map((view) => (
        <IconButton
          key={view}
          label={tr(VIEW_ANNOUNCED[view])}
          title={tr(VIEW_TITLES[view])}
          pressed={view === current}
          onClick={() => nav.changeMainView(view)}
        >
          <ViewIcon view={view} />
        </IconButton>
      ))}
      <span className="divider" />
      {search}
    </div>
  );
}

export interface SceneHeaderProps {
  libraryShown: boolean;
  libraryMounted: boolean;
  /** Whether the outline holds the right slot: the tasks arrow would then bring back nothing. */
  outlineShown: boolean;
  /** Told of the toolbar host as it comes and goes. */
  onHeaderHost?(element: HTMLElement | null): void;
}

export function SceneHeader({ libraryShown, libraryMounted, outlineShown, onHeaderHost }: SceneHeaderProps) {
  useLanguage();
  const { nav } = useShell();
  const header = useRef<HTMLElement>(null);
  const leftGroup = useRef<HTMLDivElement>(null);
  const rightGroup = useRef<HTMLDivElement>(null);
  const leadSpacer = useRef<HTMLDivElement>(null);
  const trailSpacer = useRef<HTMLDivElement>(null);
  const anchors = useRef<Anchors | null>(null);
  const [spacers, setSpacers] = useState<{ lead: number; trail: number }>({ lead: 0, trail: 0 });
  const [folded, setFolded] = useState(false);
  const noteOpen = nav.noteId !== null && nav.shownView === 'note';
  const inFocus = nav.focus && noteOpen;
  const outlineAvailable = mounts.outline !== null;
  const noteId = nav.noteId;
  const inTrash = useQuery((ws) => (noteId ? ws.getNote(noteId)?.deletedAt !== undefined : false), [noteId]);
  // The flag is the note's own: each note keeps its writing position setting.
  const typewriter = useQuery((ws) => (noteId ? ws.getNote(noteId)?.typewriter === true : false), [noteId]);
  const title = useQuery((ws) => (nav.noteId ? (ws.getNote(nav.noteId)?.title ?? '') : ''), [nav.noteId]);

  useLayoutEffect(() => {
    const element = header.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setFolded(element.getBoundingClientRect().width <= SWITCHER_FOLD_WIDTH));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // After the focus layout is in place and before it is painted, put the groups back where they were.
  useLayoutEffect(() => {
    const before = anchors.current;
    anchors.current = null;
    if (!before || !inFocus) return;
    const lead = spacerWidth(leadSpacer.current?.getBoundingClientRect().width ?? 0, before.left - left(leftGroup));
    const trail = spacerWidth(trailSpacer.current?.getBoundingClientRect().width ?? 0, left(rightGroup) - before.right);
    if (lead !== null || trail !== null) setSpacers((was) => ({ lead: lead ?? was.lead, trail: trail ?? was.trail }));
  }, [inFocus]);

  const toggleFocus = () => {
    anchors.current = { left: left(leftGroup), right: left(rightGroup) };
    nav.setFocus(!nav.focus);
  };

  return (
    <header ref={header} className={inFocus ? 'scene-header focus' : 'scene-header'} data-testid="scene-header">
      {inFocus && (
        <div ref={leadSpacer} className="focus-spacer lead" style={{ width: spacers.lead }} title={title.trim() || tr('untitled')}>
          <span className="focus-title">{title.trim() || tr('untitled')}</span>
        </div>
      )}
      {!inFocus && !libraryShown && (
        <>
          {libraryMounted && (
            <IconButton label={tr('show-left-panel')} title={tr('show-tags')} onClick={() => nav.showColumn('tags')}>
              ›
            </IconButton>
          )}
          <SyncBadge onClick={nav.openSettings} />
        </>
      )}
      {!inFocus && <ViewSwitcher folded={folded} />}
      {noteOpen ? (
        <>
          <div ref={leftGroup} className="note-tools">
            <div className="tool-group" role="group" aria-label={tr('note-navigation')}>
              <IconButton label={tr('back')} disabled={!nav.canGoBack} onClick={() => nav.navigateNoteHistory('back')}>
                ‹
              </IconButton>
              <IconButton label={tr('forward')} disabled={!nav.canGoForward} onClick={() => nav.navigateNoteHistory('forward')}>
                ›
              </IconButton>
            </div>
            <IconButton label={tr(inFocus ? 'leave-focus' : 'focus')} pressed={inFocus} testId="focus-button" onClick={toggleFocus}>
              <Icon name="focus" />
            </IconButton>
            {!inTrash && (
              <IconButton label={tr('typewriter')} pressed={typewriter} testId="typewriter-button" onClick={() => workspace.setNoteTypewriter(noteId!, !typewriter)}>
                <Icon name="typewriter" />
              </IconButton>
            )}
          </div>
          <div className="header-fill" />
          <div ref={rightGroup} className="note-tools right">
            {inTrash && (
              <MenuButton label={tr('note-in-trash')} className="icon-button" face={<Icon name="trash" />}>
                {(close) => (
                  <>
                    <MenuItem
                      onSelect={() => {
                        restoreToActive(noteId!);
                        close();
                      }}
                    >
                      {tr('restore-note')}
                    </MenuItem>
                    <MenuItem
                      danger
                      onSelect={() => {
                        const id = noteId!;
                        close();
                        nav.selectNote(null);
                        void deleteNotePermanently(id);
                      }}
                    >
                      {tr('delete-permanently')}
                    </MenuItem>
                  </>
                )}
              </MenuButton>
            )}
            {!inTrash && (
              <IconButton label={tr('reading-mode')} pressed={nav.readingMode} testId="reading-mode" onClick={() => nav.setReadingMode(!nav.readingMode)}>
                <Icon name="reading" />
              </IconButton>
            )}
            {!inTrash && (
              <IconButton label={tr('note-history')} pressed={nav.versionsOpen} testId="note-history" onClick={() => nav.setVersionsOpen(true)}>
                <Icon name="history" />
              </IconButton>
            )}
            {!inTrash && outlineAvailable && (
              <IconButton label={tr('outline')} pressed={nav.outlineOpen} onClick={() => nav.setOutlineOpen(!nav.outlineOpen)}>
                <Icon name="outline" />
              </IconButton>
            )}
          </div>
          {inFocus && <div ref={trailSpacer} className="focus-spacer trail" style={{ width: spacers.trail }} />}
        </>
      ) : (
        // A view may place its own toolbar here.
        <div ref={onHeaderHost} className="header-host" />
      )}
      {!inFocus && !outlineShown && mounts.tasks !== null && nav.hiddenPanels.has('tasks') && (
        <IconButton label={tr('show-right-panel')} title={tr('show-tasks')} onClick={() => nav.showColumn('tasks')}>
          ‹
        </IconButton>
      )}
    </header>
  );
}
