// The shell's navigation state and the operations views call to change it. The rules that need
// no React (history, the effective view, the stored columns) live in plain modules beside this.
import { useCallback, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { Id } from '../../core/ids';
import { normalizeLinkTarget } from '../../core/links';
import { isActiveNote } from '../../core/notes';
import type { Workspace } from '../../core/workspace';
import { resolveTitleCandidates } from '../links';
import { readHiddenPanels, readHiddenViews, subscribeHiddenViews, togglePanel, writeHiddenPanels } from './layout';
import { EMPTY_HISTORY, cleanWikiTarget, effectiveView, pickRandomNote, recordOpening, stepHistory, type MainView, type NoteHistory } from './navigation';
import { ALL_NOTES, type NoteFilter } from './notes/noteFilter';
import { createNoteWithBody } from './noteCreation';
import { loadEditor } from '../editor/loadEditor';
import { readDevicePreference, writeDevicePreference } from '../devicePreference';
import { renderTemplate } from './choosers/renderTemplate';
import type { Panel, ShellNav, TaskShelfKind } from './shellContext';
import { keepScrollAcrossSwitch } from '../editor/surfaceScroll';
import { taskContextPage } from './tasks/taskTree';

/** Reading mode is one stored flag for every note. */
const READING_MODE_KEY = 'zeku:readingMode';

export interface NavigationOptions {
  workspace: Workspace;
  windowWidth: number;
  openSettings(): void;
}

export function useNavigation({ workspace, windowWidth, openSettings }: NavigationOptions): ShellNav {
  const [noteId, setNoteId] = useState<Id | null>(null);
  const [history, setHistory] = useState<NoteHistory>(EMPTY_HISTORY);
  const [mainView, setMainView] = useState<MainView>('note');
  const [noteFilter, setNoteFilter] = useState<NoteFilter>(ALL_NOTES);
  const [hiddenPanels, setHiddenPanels] = useState(() => readHiddenPanels(windowWidth));
  const hiddenViews = useSyncExternalStore(subscribeHiddenViews, readHiddenViews);
  const [focus, setFocus] = useState(false);
  const [outlineOpen, setOutlineOpen] = useState(false);
  const [versionsOpen, setVersionsOpen] = useState(false);
  const [readingMode, setReadingModeState] = useState(() => readDevicePreference(READING_MODE_KEY) === 'true');
  const [globalSearch, setGlobalSearch] = useState<{ query: string } | null>(null);
  const [wikiChooser, setWikiChooser] = useState<{ target: string; candidates: Id[] } | null>(null);
  const [templateChooserOpen, setTemplateChooserOpen] = useState(false);
  const [taskFocusId, setTaskFocusId] = useState<string | null>(null);
  const [taskShelf, setTaskShelf] = useState<TaskShelfKind | null>(null);
  // The latest values for operations called from event handlers and asynchronous completions.
  const current = useRef({ noteId, history });
  current.current = { noteId, history };
  const creating = useRef(new Set<string>());

  const showColumn = useCallback((panel: Panel) => {
    setFocus(false);
    setHiddenPanels((hidden) => {
      if (!hidden.has(panel)) return hidden;
      const next = togglePanel(hidden, panel);
      writeHiddenPanels(next);
      return next;
    });
  }, []);

  const toggleColumn = useCallback((panel: Panel) => {
    setHiddenPanels((hidden) => {
      const next = togglePanel(hidden, panel);
      writeHiddenPanels(next);
      return next;
    });
  }, []);

  const focusTaskPage = useCallback(
    (page: string | null) => {
      setTaskShelf(null);
      setTaskFocusId(page);
      showColumn('tasks');
    },
    [showColumn],
  );

  const activateNote = useCallback(
    (id: Id | null, record: boolean) => {
      const open = current.current.noteId;
      if (record && id !== open) {
        const next = recordOpening(current.current.history, open, id);
        current.current.history = next;
        setHistory(next);
      }
      setWikiChooser(null);
      setOutlineOpen(false);
      setVersionsOpen(false);
      current.current.noteId = id;
      setNoteId(id);
      if (!id) return;
      setMainView('note');
      // A note that describes a task brings that task's page beside it.
      const linked = workspace.getNote(id)?.linkedTaskId;
      if (linked !== undefined && workspace.getTask(linked)) focusTaskPage(linked);
    },
    [workspace, focusTaskPage],
  );

  const selectNote = useCallback((id: Id | null) => activateNote(id, true), [activateNote]);

  const navigateNoteHistory = useCallback(
    (direction: 'back' | 'forward') => {
      const isActive = (id: Id) => {
        const note = workspace.getNote(id);
        return note !== undefined && isActiveNote(note);
      };
      const step = stepHistory(current.current.history, current.current.noteId, direction, isActive);
      current.current.history = step.history;
      setHistory(step.history);
      if (step.target) activateNote(step.target, false);
    },
    [workspace, activateNote],
  );

  const openWikiTarget = useCallback(
    (raw: string) => {
      const target = cleanWikiTarget(raw);
      if (target === '') return;
      const candidates = resolveTitleCandidates(target);
      if (candidates.length === 1) {
        selectNote(candidates[0]!);
        return;
      }
      if (candidates.length > 1) {
        setWikiChooser({ target, candidates });
        return;
      }
      // A second click while the note is being created must not create another.
      const key = normalizeLinkTarget(target);
      if (creating.current.has(key)) return;
      creating.current.add(key);
      createNoteWithBody(`# ${target}\n`)
        .then((id) => selectNote(id))
        .catch(() => undefined)
        .finally(() => creating.current.delete(key));
    },
    [selectNote],
  );

  const changeMainView = useCallback((view: MainView) => {
    setMainView(view);
    setOutlineOpen(false);
  }, []);

  // Choosing a filter in the library is asking for notes: the notes view comes up with it.
  const chooseNoteFilter = useCallback((filter: NoteFilter) => {
    setNoteFilter(filter);
    setMainView('note');
  }, []);

  const openRandomNote = useCallback(() => {
    const ids = workspace
      .listNotes()
      .filter(isActiveNote)
      .map((note) => note.id);
    const id = pickRandomNote(ids, current.current.noteId);
    if (id) selectNote(id);
  }, [workspace, selectNote]);

  const setReadingMode = useCallback((on: boolean) => {
    keepScrollAcrossSwitch();
    writeDevicePreference(READING_MODE_KEY, String(on));
    setReadingModeState(on);
  }, []);

  const openTaskContext = useCallback(
    (taskId: Id) => {
      const page = taskContextPage(workspace.listTasks(), taskId);
      if (page !== undefined) focusTaskPage(page);
    },
    [workspace, focusTaskPage],
  );

  const openProject = useCallback(
    (projectId: Id) => {
      if (workspace.getProject(projectId)) focusTaskPage(projectId);
    },
    [workspace, focusTaskPage],
  );

  return useMemo<ShellNav>(
    () => ({
      noteId,
      mainView,
      shownView: effectiveView(mainView, hiddenViews, false),
      hiddenViews,
      noteFilter,
      setNoteFilter,
      chooseNoteFilter,
      selectNote,
      activateNote,
      navigateNoteHistory,
      canGoBack: history.back.length > 0,
      canGoForward: history.forward.length > 0,
      openWikiTarget,
      changeMainView,
      openRandomNote,
      openGlobalSearch: (query = '') => setGlobalSearch({ query }),
      closeGlobalSearch: () => setGlobalSearch(null),
      globalSearch,
      wikiChooser,
      closeWikiChooser: () => setWikiChooser(null),
      templateChooserOpen,
      // There is no caret to insert at while reading: the chooser leaves reading mode first.
      setTemplateChooserOpen: (open: boolean) => {
        if (open) setReadingMode(false);
        setTemplateChooserOpen(open);
      },
      hiddenPanels,
      showColumn,
      toggleColumn,
      focus,
      setFocus,
      outlineOpen,
      setOutlineOpen,
      versionsOpen,
      setVersionsOpen,
      readingMode,
      setReadingMode,
      openSettings,
      insertTemplate: (templateId: Id) => {
        setTemplateChooserOpen(false);
        void Promise.all([renderTemplate({ id: templateId }), loadEditor()]).then(
          ([text, editor]) => editor.requestInsertBlock(text),
          () => undefined,
        );
      },
      taskFocusId,
      setTaskFocusId,
      taskShelf,
      setTaskShelf,
      openTaskContext,
      openProject,
    }),
    [noteId, mainView, hiddenViews, noteFilter, chooseNoteFilter, selectNote, activateNote, navigateNoteHistory, history, openWikiTarget, changeMainView,
      openRandomNote, globalSearch, wikiChooser, templateChooserOpen, hiddenPanels, showColumn, toggleColumn, focus, outlineOpen, versionsOpen, readingMode,
      setReadingMode, openSettings, taskFocusId, taskShelf, openTaskContext, openProject],
  );
}
