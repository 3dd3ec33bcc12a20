// The note pane: the open note's editor, or its reading view in reading mode, then the note's
// backlinks and tag bar. A fresh editor is made for every note.
import { lazy, Suspense } from 'react';
import type { Id } from '../../../core/ids';
import { loadEditor } from '../../editor/loadEditor';
import { tr, useLanguage } from '../../i18n';
import { useQuery } from '../hooks';
import { mounts } from '../mounts';
import { useShell } from '../shellContext';

const EditorPane = lazy(() => loadEditor().then((module) => ({ default: module.EditorPane })));
const ReadingView = lazy(() => loadEditor().then((module) => ({ default: module.ReadingView })));

export function NotePane({ noteId, readOnly }: { noteId: Id | null; readOnly: boolean }) {
  useLanguage();
  if (!noteId) {
    return (
      <div className="note-empty" data-testid="note-empty">
        {tr('select-a-note-or-create-a-new-one')}
      </div>
    );
  }
  return <OpenNote key={noteId} noteId={noteId} readOnly={readOnly} />;
}

function OpenNote({ noteId, readOnly }: { noteId: Id; readOnly: boolean }) {
  const { nav } = useShell();
  const flags = useQuery(
    (ws) => {
      const note = ws.getNote(noteId);
      return note ? `${note.typewriter === true ? 't' : ''}${note.openAtEnd === true ? 'e' : ''}` : null;
    },
    [noteId],
  );
  const Backlinks = mounts.backlinks;
  const TagBar = mounts.tagBar;
  if (flags === null) return null;
  return (
    <div className="note-pane" data-note-id={noteId}>
      {/* The backlinks wait with the text, so they never show first and then jump down. */}
      <Suspense fallback={null}>
        {nav.readingMode ? (
          <ReadingView noteId={noteId} openWiki={nav.openWikiTarget} />
        ) : (
          <EditorPane
            noteId={noteId}
            openWiki={nav.openWikiTarget}
            typewriter={flags.includes('t')}
            openAtEnd={flags.includes('e')}
            readOnly={readOnly}
            openTemplates={() => nav.setTemplateChooserOpen(true)}
          />
        )}
        {Backlinks && <Backlinks />}
        {TagBar && <TagBar />}
      </Suspense>
    </div>
  );
}
