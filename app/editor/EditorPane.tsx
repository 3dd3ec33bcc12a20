// The editor pane: opens the note body, builds the editor once the body has loaded, keeps the note's
// title and index entry following the text, and takes the editor apart when the note or mode changes.
import { Compartment, EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { useEffect, useRef, useState } from 'react';
import './editor.css';
import type { Id } from '../../core/ids';
import { loadCodeLanguages } from '../codeLanguages';
import { useLanguage } from '../i18n';
import { primeNoteLinks } from '../links';
import { syncNoteMeta } from '../noteMeta';
import { QuietTimer } from '../quietTimer';
import { closeNoteBody, openNoteBody } from '../store';
import { moveMarkdownTasksToTree } from '../noteTasks';
import { releaseActiveEditor, selectedEditorHasMarkdownTasks, setActiveEditor } from './activeSurface';
import { EditorContextMenu, type EditorMenuState } from './EditorContextMenu';
import { dropCaret, endDragFollow, followDragPoint } from './dropCaret';
import { readEditorMode, subscribeEditorMode } from './editorMode';
import { isTouchScreen, KeyboardBar } from './KeyboardBar';
import { labelsCompartment, localizedLabels, markdownEditor } from './markdownEditor';
import { selectedLineNumbers, selectionHasMarkdownTasks } from './selectionLines';
import { bodyText } from './bodyBinding';
import { typewriterCompartment, typewriterExtension } from './typewriter';
import { wikiLinksOf } from './wikiLinkIndex';

export const META_SYNC_DELAY_MS = 400;

export interface EditorPaneProps {
  noteId: Id;
  openWiki(target: string): void;
  typewriter: boolean;
  openAtEnd: boolean;
  /** Under a storage failure the text stays readable and takes no input. */
  readOnly: boolean;
  /** Opens the template chooser, when the pane offers templates. */
  openTemplates?: () => void;
}

function readOnlyExtension(readOnly: boolean): Extension {
  return [EditorState.readOnly.of(readOnly), EditorView.editable.of(!readOnly)];
}

/** Whether a modal dialog is open: it keeps the keyboard focus (Enter must close it, not enter the note). */
function modalOpen(): boolean {
  return document.querySelector('[role="dialog"][aria-modal="true"]') !== null;
}

/** Shows the keyboard bar while the editor has the focus, and keeps it told about task lines. */
function keyboardBarFollower(show: (view: EditorView | null) => void, tasks: (has: boolean) => void): Extension {
  return EditorView.updateListener.of((update) => {
    if (update.focusChanged) show(update.view.hasFocus ? update.view : null);
    if (update.selectionSet || update.docChanged) tasks(selectionHasMarkdownTasks(update.state));
  });
}

export function EditorPane({ noteId, openWiki, typewriter, openAtEnd, readOnly, openTemplates }: EditorPaneProps) {
  const host = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const readOnlySlot = useRef(new Compartment());
  const [mode, setMode] = useState(readEditorMode);
  const [menu, setMenu] = useState<EditorMenuState | null>(null);
  const touched = useRef(false);
  // On a touch screen: the editor while it has the focus (the keyboard bar shows), and whether its
  // selection holds task lines.
  const [barView, setBarView] = useState<EditorView | null>(null);
  const [hasTasks, setHasTasks] = useState(false);
  // The latest values for the editor's creation, which happens later, once the body has loaded.
  const latest = useRef({ openWiki, typewriter, openAtEnd, readOnly });
  latest.current = { openWiki, typewriter, openAtEnd, readOnly };

  const [language] = useLanguage();

  useEffect(() => subscribeEditorMode(setMode), []);

  useEffect(() => {
    viewRef.current?.dispatch({ effects: labelsCompartment.reconfigure(localizedLabels()) });
  }, [language]);

  useEffect(() => {
    const opened = openNoteBody(noteId);
    const text = opened.text;
    let loaded = false;
    let closed = false;
    const syncMeta = () => {
      const body = bodyText(text);
      const view = viewRef.current;
      // The editor keeps the note's links edit by edit: the link index takes them rather than
      // parsing the whole text again. The binding makes the editor's document equal to the shared
      // text after every transaction; comparing them whole would cost what parsing costs.
      if (view && view.state.doc.length === body.length) primeNoteLinks(noteId, body, wikiLinksOf(view.state));
      void syncNoteMeta(noteId, body);
    };
    const metaSync = new QuietTimer(META_SYNC_DELAY_MS, syncMeta);
    const onChange = () => metaSync.poke();
    // A window closed in the quiet moment still gets the note's title and index entry.
    const flush = () => metaSync.flush();
    window.addEventListener('pagehide', flush);
    // The language list comes with the body, so a fenced block is coloured from the first frame.
    Promise.all([opened.loaded, loadCodeLanguages()]).then(
      ([, codeLanguages]) => {
        if (closed || !host.current) return;
        loaded = true;
        text.observe(onChange);
        const options = latest.current;
        const view = new EditorView({
          parent: host.current,
          state: EditorState.create({
            doc: text.toString(),
            extensions: [
              markdownEditor({ text, noteId, openWiki: (target) => latest.current.openWiki(target), mode, typewriter: options.typewriter, codeLanguages }),
              readOnlySlot.current.of(readOnlyExtension(options.readOnly)),
              EditorView.contentAttributes.of({ 'data-testid': 'note-field' }),
              isTouchScreen() ? keyboardBarFollower(setBarView, setHasTasks) : [],
              dropCaret,
            ],
          }),
        });
        viewRef.current = view;
        setActiveEditor(view, noteId);
        if (options.openAtEnd) {
          const end = view.state.doc.length;
          view.dispatch({
            selection: EditorSelection.cursor(end),
            effects: EditorView.scrollIntoView(end, { y: options.typewriter ? 'center' : 'nearest' }),
          });
        }
        if (!modalOpen()) view.focus();
      },
      // A body that does not load leaves the pane empty; the storage failure overlay says why.
      () => undefined,
    );
    return () => {
      closed = true;
      window.removeEventListener('pagehide', flush);
      metaSync.cancel();
      if (loaded) {
        text.unobserve(onChange);
        syncMeta();
      }
      const view = viewRef.current;
      viewRef.current = null;
      setBarView(null);
      if (view) {
        releaseActiveEditor(view);
        view.destroy();
      }
      void closeNoteBody(noteId);
    };
  }, [noteId, mode]);

  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    view.dispatch({ effects: typewriterCompartment.reconfigure(typewriterExtension(typewriter)) });
    if (typewriter) view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'center' }) });
  }, [typewriter]);

  // A note dragged from the list over the pane: the caret follows the pointer.
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    const over = (event: Event) => {
      const point = (event as CustomEvent<{ x: number; y: number }>).detail;
      if (viewRef.current && point) followDragPoint(viewRef.current, point);
    };
    const leave = () => viewRef.current && endDragFollow(viewRef.current);
    element.addEventListener('zeku:dragover', over);
    element.addEventListener('zeku:dragleave', leave);
    return () => {
      element.removeEventListener('zeku:dragover', over);
      element.removeEventListener('zeku:dragleave', leave);
    };
  }, []);

  useEffect(() => {
    viewRef.current?.dispatch({ effects: readOnlySlot.current.reconfigure(readOnlyExtension(readOnly)) });
  }, [readOnly]);

  const onContextMenu = (event: React.MouseEvent) => {
    // On a touch screen the long press belongs to the platform's own selection menu.
    if (touched.current || !viewRef.current) return;
    event.preventDefault();
    setMenu({ x: event.clientX, y: event.clientY, hasTasks: selectedEditorHasMarkdownTasks() });
  };

  return (
    <>
      <div
        ref={host}
        className="note-editor"
        data-note-drop="editor"
        data-testid="note-editor"
        onPointerDown={(event) => (touched.current = event.pointerType === 'touch')}
        onContextMenu={onContextMenu}
      />
      {barView && (
        <KeyboardBar
          view={barView}
          hasTasks={hasTasks}
          moveTasks={() => void moveMarkdownTasksToTree(noteId, new Set(selectedLineNumbers(barView.state)))}
          openTemplates={openTemplates}
        />
      )}
      {menu && <EditorContextMenu noteId={noteId} at={menu} onClose={() => setMenu(null)} openTemplates={openTemplates} />}
    </>
  );
}
