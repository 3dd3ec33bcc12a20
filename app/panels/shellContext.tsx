// What the shell hands to every view: the workspace and the navigation operations. Views never
// change the shell's state by themselves; they call these.
import { createContext, useContext } from 'react';
import type { Id } from '../../core/ids';
import type { Workspace } from '../../core/workspace';
import type { MainView, OptionalView } from './navigation';
import type { NoteFilter } from './notes/noteFilter';

/** The side columns of the desktop layout. */
export type Panel = 'tags' | 'notes' | 'tasks';

export interface ShellNav {
  /** The open note. */
  readonly noteId: Id | null;
  /** The chosen main view and the one actually shown. */
  readonly mainView: MainView;
  readonly shownView: MainView;
  /** The optional views the settings hide. */
  readonly hiddenViews: ReadonlySet<OptionalView>;
  readonly noteFilter: NoteFilter;
  setNoteFilter(filter: NoteFilter): void;
  /** Sets the filter and shows the notes view: a filter or tag chosen in the library. */
  chooseNoteFilter(filter: NoteFilter): void;
  /** Opens a note and records history; given none it closes the note. */
  selectNote(id: Id | null): void;
  activateNote(id: Id | null, recordHistory: boolean): void;
  navigateNoteHistory(direction: 'back' | 'forward'): void;
  readonly canGoBack: boolean;
  readonly canGoForward: boolean;
  /** Opens the note a wiki link names, offers a choice among several, or creates it. */
  openWikiTarget(rawTarget: string): void;
  changeMainView(view: MainView): void;
  openRandomNote(): void;
  /** Opens global search with an initial query. */
  openGlobalSearch(query?: string): void;
  closeGlobalSearch(): void;
  /** The open global search and its initial query, or none. */
  readonly globalSearch: { query: string } | null;
  /** The wiki-link chooser's target and candidates while it is open. */
  readonly wikiChooser: { target: string; candidates: Id[] } | null;
  closeWikiChooser(): void;
  readonly templateChooserOpen: boolean;
  setTemplateChooserOpen(open: boolean): void;
  /** Side columns: the hidden set, showing one (which leaves focus mode) and toggling one. */
  readonly hiddenPanels: ReadonlySet<Panel>;
  showColumn(panel: Panel): void;
  toggleColumn(panel: Panel): void;
  readonly focus: boolean;
  setFocus(on: boolean): void;
  /** The reading view instead of the editor, for every note. */
  readonly readingMode: boolean;
  setReadingMode(on: boolean): void;
  readonly outlineOpen: boolean;
  setOutlineOpen(open: boolean): void;
  /** The open note's versions dialog. */
  readonly versionsOpen: boolean;
  setVersionsOpen(open: boolean): void;
  openSettings(): void;
  /** Inserts a template's filled-in text at the caret of the open note. */
  insertTemplate(templateId: Id): void;
  /** The tasks column's page (none: the tree root) and its open shelf. */
  readonly taskFocusId: string | null;
  setTaskFocusId(id: string | null): void;
  readonly taskShelf: TaskShelfKind | null;
  setTaskShelf(shelf: TaskShelfKind | null): void;
  /** Shows a task where there is something to do with it, in the tasks column. */
  openTaskContext(taskId: Id): void;
  /** Shows a project's page in the tasks column. */
  openProject(projectId: Id): void;
}

export type TaskShelfKind = 'archive' | 'trash';

export interface ShellContextValue {
  workspace: Workspace;
  nav: ShellNav;
  /** The empty place in the scene header where a view may put its toolbar, while it is drawn. */
  headerHost: HTMLElement | null;
}

export const ShellContext = createContext<ShellContextValue | null>(null);

/** The shell's context; only views drawn inside the workspace shell may ask for it. */
export function useShell(): ShellContextValue {
  const value = useContext(ShellContext);
  if (!value) throw new Error('useShell outside the workspace shell');
  return value;
}
