// The note pane until the editor arrives: the rendered note and a plain text field bound to the
// body's shared text, then the note's backlinks and tag bar. Every keystroke goes into the shared
// text, which its store saves at once; changes from elsewhere appear without moving the caret.
import { useEffect, useRef, useState } from 'react';
import type * as Y from 'yjs';
import type { Id } from '../../../core/ids';
import { LOCAL_ORIGIN } from '../../../core/document';
import { tr, useLanguage } from '../../i18n';
import { renderReadingHtml } from '../../markdownPresentation';
import { syncNoteMeta } from '../../noteMeta';
import { toggleMarkdownTask } from '../../noteTasks';
import { closeNoteBody, openNoteBody } from '../../store';
import { useQuery } from '../hooks';
import { mounts } from '../mounts';
import { useShell } from '../shellContext';
import { asBlock, setActiveSurface } from './activeField';
import { diffText, mapPosition, type DeltaStep } from './textBinding';

interface Body {
  text: Y.Text;
  value: string;
}

function useBody(noteId: Id): Body | null {
  const [body, setBody] = useState<Body | null>(null);
  useEffect(() => {
    setBody(null);
    const opened = openNoteBody(noteId);
    let wanted = true;
    opened.loaded.then(
      () => {
        if (wanted) setBody({ text: opened.text, value: opened.text.toString() });
      },
      // A body that does not load leaves the pane empty; the storage failure overlay says why.
      () => undefined,
    );
    return () => {
      wanted = false;
      void closeNoteBody(noteId);
    };
  }, [noteId]);
  return body;
}

function NoteField({ noteId, body, readOnly }: { noteId: Id; body: Body; readOnly: boolean }) {
  const field = useRef<HTMLTextAreaElement>(null);
  const [value, setValue] = useState(body.value);
  // Set while the field writes its own change, so the observer leaves the field alone.
  const writing = useRef(false);

  useEffect(() => {
    const observe = (event: Y.YTextEvent) => {
      if (writing.current) return;
      const element = field.current;
      const next = body.text.toString();
      if (!element) {
        setValue(next);
        return;
      }
      const delta = event.delta as DeltaStep[];
      const start = mapPosition(element.selectionStart, delta);
      const end = mapPosition(element.selectionEnd, delta);
      element.value = next;
      element.setSelectionRange(start, end);
      setValue(next);
    };
    body.text.observe(observe);
    // A template lands at the caret; the observer above then moves the caret past it.
    setActiveSurface({
      insertBlock(block) {
        const caret = field.current?.selectionStart ?? body.text.length;
        const insert = asBlock(body.text.toString(), caret, block);
        body.text.doc?.transact(() => body.text.insert(caret, insert), LOCAL_ORIGIN);
        void syncNoteMeta(noteId, body.text.toString());
      },
    });
    return () => {
      body.text.unobserve(observe);
      setActiveSurface(null);
    };
  }, [body, noteId]);

  const onInput = (event: React.FormEvent<HTMLTextAreaElement>) => {
    const element = event.currentTarget;
    const before = body.text.toString();
    const change = diffText(before, element.value, element.selectionEnd);
    setValue(element.value);
    if (!change) return;
    writing.current = true;
    try {
      body.text.doc?.transact(() => {
        if (change.remove > 0) body.text.delete(change.index, change.remove);
        if (change.insert !== '') body.text.insert(change.index, change.insert);
      }, LOCAL_ORIGIN);
    } finally {
      writing.current = false;
    }
    void syncNoteMeta(noteId, body.text.toString());
  };

  return (
    <div className="note-columns">
      <textarea
        ref={field}
        className="note-field"
        data-testid="note-field"
        aria-label={tr('editing')}
        // Off, so that the browser keeps no copy of the text in its session-restore files, where
        // the text of a locked space would lie in the clear.
        autoComplete="off"
        spellCheck
        value={value}
        readOnly={readOnly}
        onChange={onInput}
      />
      <NoteReading noteId={noteId} source={value} />
    </div>
  );
}

function NoteReading({ noteId, source }: { noteId: Id; source: string }) {
  const { nav } = useShell();
  const isDeck = useQuery((ws) => {
    const note = ws.getNote(noteId);
    return note ? ws.isDeckNote(note) : false;
  }, [noteId]);
  const html = renderReadingHtml(source, isDeck);
  const onClick = (event: React.MouseEvent) => {
    const target = event.target as HTMLElement;
    const wiki = target.closest<HTMLElement>('[data-wiki-target]');
    if (wiki) {
      event.preventDefault();
      nav.openWikiTarget(wiki.dataset.wikiTarget ?? '');
      return;
    }
    const box = target.closest<HTMLInputElement>('input[data-task-line]');
    if (box) void toggleMarkdownTask(noteId, Number(box.dataset.taskLine));
  };
  const onKeyDown = (event: React.KeyboardEvent) => {
    const wiki = (event.target as HTMLElement).closest<HTMLElement>('[data-wiki-target]');
    if (wiki && event.key === 'Enter') nav.openWikiTarget(wiki.dataset.wikiTarget ?? '');
  };
  return (
    <article
      className="note-reading selectable"
      data-testid="note-reading"
      onClick={onClick}
      onKeyDown={onKeyDown}
      // The renderer escapes the source and allows only its own elements and safe addresses.
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}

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
  const body = useBody(noteId);
  const exists = useQuery((ws) => ws.getNote(noteId) !== undefined, [noteId]);
  const Backlinks = mounts.backlinks;
  const TagBar = mounts.tagBar;
  if (!exists) return null;
  return (
    <div className="note-pane" data-note-id={noteId}>
      {body && <NoteField noteId={noteId} body={body} readOnly={readOnly} />}
      {Backlinks && <Backlinks />}
      {TagBar && <TagBar />}
    </div>
  );
}
