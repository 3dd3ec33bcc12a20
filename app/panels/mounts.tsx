// The places in the workspace shell where the lists and side panels are drawn. Each entry is a
// component that takes what it needs from the shell's context (useShell); a place whose component
// is not given draws nothing, and its column is left out of the layout.
import type { ComponentType } from 'react';
import { Choosers } from './choosers/Choosers';
import { Library } from './library/Library';
import { Backlinks } from './notes/Backlinks';
import { NotesList } from './notes/NotesList';
import { OutlinePanel } from './notes/OutlinePanel';
import { TagBar } from './notes/TagBar';
import { GlobalSearch } from './search/GlobalSearch';
import { NoteHistory } from './note/NoteHistory';
import { Board } from './board/Board';
import { CalendarPanel } from '../calendar/CalendarPanel';
import { DailyReminder } from '../calendar/DailyReminder';
import { BackupReminder } from './BackupReminder';
import { RestoreNotice } from './RestoreNotice';
import { UnreadablePinNotice } from './UnreadablePinNotice';
import type { MainView } from './navigation';
import { TasksPanel } from './tasks/TasksPanel';

export interface ShellMounts {
  /** The library column on the left: filters and the tag tree. */
  library: ComponentType | null;
  /** The notes list beside the note. */
  notesList: ComponentType | null;
  /** Beneath the open note's text, in order: its backlinks, then its tag bar. */
  backlinks: ComponentType | null;
  tagBar: ComponentType | null;
  /** The outline in the right slot, while it is asked for. */
  outline: ComponentType | null;
  /** Overlays over the workspace: global search, the wiki-link and template choosers, note history, the daily reminder, the restore notice, the backup reminder and the notice of an unreadable PIN. */
  overlays: readonly ComponentType[];
  /** The tasks column on the right, beside every view. */
  tasks: ComponentType | null;
  /** The main views other than the note, each drawn in the view's body while it is shown. */
  views: Partial<Record<MainView, ComponentType>>;
}

export const mounts: ShellMounts = {
  library: Library,
  notesList: NotesList,
  backlinks: Backlinks,
  tagBar: TagBar,
  outline: OutlinePanel,
  overlays: [GlobalSearch, Choosers, NoteHistory, DailyReminder, RestoreNotice, BackupReminder, UnreadablePinNotice],
  tasks: TasksPanel,
  views: { calendar: CalendarPanel, kanban: Board },
};
