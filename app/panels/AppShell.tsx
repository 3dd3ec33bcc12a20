// The workspace shell on the desktop: the library, the scene (header and the view's body, with the
// notes list in the note view) and the right slot, with the overlays above them.
import { useCallback, useState } from 'react';
import { workspace } from '../store';
import { mounts } from './mounts';
import { ShellContext, type ShellContextValue } from './shellContext';
import { useNavigation } from './useNavigation';

export function AppShell() {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const nav = useNavigation({ workspace, windowWidth: window.innerWidth, openSettings });
  const context: ShellContextValue = { workspace, nav };
  const inFocus = nav.focus && nav.shownView === 'note';
  const Library = mounts.library;
  const NotesList = mounts.notesList;
  const Outline = mounts.outline;
  const showLibrary = Library !== null && !nav.hiddenPanels.has('tags') && !inFocus;
  const showNotesList = NotesList !== null && nav.shownView === 'note' && !nav.hiddenPanels.has('notes') && !inFocus;
  const showOutline = Outline !== null && nav.outlineOpen && nav.shownView === 'note' && nav.noteId !== null;

  return (
    <ShellContext.Provider value={context}>
      <div className={inFocus ? 'workspace focus' : 'workspace'} data-testid="workspace">
        {showLibrary && (
          <aside className="library-column">
            <Library />
          </aside>
        )}
        <section className="scene">
          <header className="scene-header">{/* header: see SceneHeader */}</header>
          <div className="scene-body">
            {showNotesList && (
              <aside className="notes-column">
                <NotesList />
              </aside>
            )}
            <main className="view-body">{/* note pane */}</main>
          </div>
        </section>
        {showOutline && (
          <aside className="right-slot">
            <Outline />
          </aside>
        )}
      </div>
      {mounts.overlays.map((Overlay, index) => (
        <Overlay key={index} />
      ))}
      {settingsOpen && null}
    </ShellContext.Provider>
  );
}
