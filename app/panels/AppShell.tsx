// The workspace shell on the desktop: the library, the scene (header and the view's body, with the
// notes list in the note view) and the right slot, with the overlays above them.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { RenderFault } from '../testing/renderFault';
import { workspace } from '../store';
import { loadEditor } from '../editor/loadEditor';
import { warmNoteSearch } from '../search';
import { mounts } from './mounts';
import { NotePane } from './note/NotePane';
import { SceneHeader } from './SceneHeader';
import { SettingsDialog } from './settings/SettingsDialog';
import type { SettingsSection } from './settings/settingsSections';
import { ShellContext, type ShellContextValue } from './shellContext';
import { StorageFailureOverlay, useStorageFailure } from './StorageFailureOverlay';
import { useGlobalKeys } from './useGlobalKeys';
import { useNavigation } from './useNavigation';

const AFTER_START_MS = 500;

export function AppShell() {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [settingsSection, setSettingsSection] = useState<SettingsSection | null>(null);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const nav = useNavigation({ workspace, windowWidth: window.innerWidth, openSettings });
  const [headerHost, setHeaderHost] = useState<HTMLElement | null>(null);
  const context = useMemo<ShellContextValue>(() => ({ workspace, nav, headerHost }), [nav, headerHost]);
  const failure = useStorageFailure();
  const noteView = nav.shownView === 'note';
  // Focus belongs to the note view with a note open: elsewhere the columns show as stored.
  const inFocus = nav.focus && noteView && nav.noteId !== null;
  const Library = mounts.library;
  const NotesList = mounts.notesList;
  const Outline = mounts.outline;
  const showLibrary = Library !== null && !nav.hiddenPanels.has('tags') && !inFocus;
  const showNotesList = NotesList !== null && noteView && !nav.hiddenPanels.has('notes') && !inFocus;
  const showOutline = Outline !== null && nav.outlineOpen && noteView && nav.noteId !== null;
  const Tasks = mounts.tasks;
  const showTasks = Tasks !== null && !showOutline && !nav.hiddenPanels.has('tasks') && !inFocus;
  const View = noteView ? null : (mounts.views[nav.shownView] ?? null);

  useEffect(() => {
    // Once the workspace has shown: the editor is fetched and the notes prepared for search, so
    // that neither the first opening nor the first search keystroke waits for them.
    let stopWarming: (() => void) | null = null;
    const timer = setTimeout(() => {
      void loadEditor().catch(() => undefined);
      stopWarming = warmNoteSearch();
    }, AFTER_START_MS);
    return () => {
      clearTimeout(timer);
      stopWarming?.();
    };
  }, []);

  const workspaceElement = useRef<HTMLDivElement>(null);
  useGlobalKeys({
    workspace: workspaceElement,
    openGlobalSearch: () => nav.openGlobalSearch(''),
    inFocus,
    leaveFocus: () => nav.setFocus(false),
  });

  return (
    <ShellContext.Provider value={context}>
      {/* Under a storage failure the workspace stays readable but takes no input. */}
      <div ref={workspaceElement} className={inFocus ? 'workspace focus' : 'workspace'} data-testid="workspace" inert={failure !== null}>
        {showLibrary && (
          <aside className="library-column" data-testid="library-column">
            <Library />
          </aside>
        )}
        <section className="scene">
          <SceneHeader libraryShown={showLibrary} libraryMounted={Library !== null} outlineShown={showOutline} onHeaderHost={setHeaderHost} />
          <div className="scene-body">
            {showNotesList && (
              <aside className="notes-column" data-testid="notes-column">
                <NotesList />
              </aside>
            )}
            <main className="view-body">
              {View ? <View /> : <NotePane noteId={nav.noteId} readOnly={failure !== null} />}
            </main>
          </div>
        </section>
        {showOutline && (
          <aside className="right-slot" data-testid="right-slot">
            <Outline />
          </aside>
        )}
        {showTasks && (
          <aside className="right-slot tasks-column" data-testid="tasks-column">
            <Tasks />
          </aside>
        )}
        {mounts.overlays.map((Overlay, index) => (
          <Overlay key={index} />
        ))}
        {settingsOpen && (
          <SettingsDialog onClose={() => setSettingsOpen(false)} section={settingsSection} setSection={setSettingsSection} />
        )}
        {import.meta.env.MODE === 'e2e' && <RenderFault />}
      </div>
      {failure && <StorageFailureOverlay failure={failure} />}
    </ShellContext.Provider>
  );
}
