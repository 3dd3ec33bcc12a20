// The note editor's extension stack, in the order that decides precedence and how decorations stack.
import { defaultKeymap, temporarilySetTabFocusMode } from '@codemirror/commands';
import { markdown } from '@codemirror/lang-markdown';
import type { LanguageDescription } from '@codemirror/language';
import { search, searchKeymap } from '@codemirror/search';
import { Compartment, EditorState, Prec, type Extension } from '@codemirror/state';
import { Decoration, EditorView, keymap, placeholder, ViewPlugin, type DecorationSet, type KeyBinding, type ViewUpdate } from '@codemirror/view';
import type * as Y from 'yjs';
import type { Id } from '../../core/ids';
import { MARKDOWN_DIALECT } from '../../core/markdownDialect';
import { tr } from '../i18n';
import { bodyBinding } from './bodyBinding';
import { endEmptyListItem, indentLines, toggleInlineMarkdown, transformSelectedLines } from './editorCommands';
import type { EditorMode } from './editorMode';
import { emDashExtension } from './emDash';
import { createSearchPanel } from './findBar';
import { headingFolding } from './headingFolding';
import { followPreviewLink, livePreviewExtension, livePreviewTouchLinks, previewLinkAt } from './livePreview';
import { richClipboardExtension } from './richClipboard';
import { selectionExtensions } from './selectionMarks';
import { steadyHeight } from './steadyHeight';
import { taskCheckboxExtensions } from './taskCheckboxes';
import { editorHighlighting, editorTheme } from './theme';
import { typewriterCompartment, typewriterExtension } from './typewriter';
import { wikiLinkExtensions } from './wikiLinks';


/** Every visible line takes its own direction, so a right-to-left paragraph reads as one. */
const autoDirection = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = this.build(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = this.build(update.view);
    }
    build(view: EditorView): DecorationSet {
      const line = Decoration.line({ attributes: { dir: 'auto' } });
      const ranges = [];
      for (const { from, to } of view.visibleRanges) {
        for (let pos = from; pos <= to; ) {
          const current = view.state.doc.lineAt(pos);
          ranges.push(line.range(current.from));
          pos = current.to + 1;
        }
      }
      return Decoration.set(ranges);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

const formattingKeymap: KeyBinding[] = [
  { key: 'Mod-b', run: (view) => toggleInlineMarkdown(view, 'bold') },
  { key: 'Mod-i', run: (view) => toggleInlineMarkdown(view, 'italic') },
  { key: 'Mod-Shift-x', run: (view) => toggleInlineMarkdown(view, 'strike') },
  { key: 'Mod-e', run: (view) => toggleInlineMarkdown(view, 'code') },
  { key: 'Mod-Shift-l', run: (view) => (transformSelectedLines(view, 'checkbox'), true) },
  { key: 'Mod-Shift-8', run: (view) => (transformSelectedLines(view, 'list'), true) },
  { key: 'Enter', run: endEmptyListItem },
  // Tab moves the focus for a while, so keyboard users are not trapped; the key goes on, so the
  // window's own Escape (leaving focus mode) still gets it.
  {
    key: 'Escape',
    run: (view) => {
      temporarilySetTabFocusMode(view);
      return false;
    },
  },
  { key: 'Tab', run: (view) => indentLines(view, false) },
  { key: 'Shift-Tab', run: (view) => indentLines(view, true) },
];

/** The editor's own texts, in a slot of their own so that a change of language reaches an open editor. */
export const labelsCompartment = new Compartment();

export function localizedLabels(): Extension {
  return [placeholder(tr('write')), EditorView.contentAttributes.of({ 'aria-label': tr('editing') })];
}

export interface MarkdownEditorOptions {
  text: Y.Text;
  noteId: Id;
  openWiki(target: string): void;
  mode?: EditorMode;
  typewriter?: boolean;
  /** The code languages fenced blocks are parsed with (`loadCodeLanguages`), none by default. */
  codeLanguages?: readonly LanguageDescription[];
}

export function markdownEditor({ text, noteId, openWiki, mode = 'source', typewriter = false, codeLanguages = [] }: MarkdownEditorOptions): Extension {
  return [
    EditorView.lineWrapping,
    steadyHeight(),
    autoDirection,
    EditorView.perLineTextDirection.of(true),
    markdown({ extensions: MARKDOWN_DIALECT, codeLanguages }),
    headingFolding(noteId),
    taskCheckboxExtensions,
    selectionExtensions,
    richClipboardExtension,
    emDashExtension,
    wikiLinkExtensions(noteId, openWiki),
    mode === 'live' ? [livePreviewExtension, livePreviewTouchLinks(openWiki), livePreviewClicks(openWiki)] : [],
    typewriterCompartment.of(typewriterExtension(typewriter)),
    editorHighlighting,
    editorTheme,
    labelsCompartment.of(localizedLabels()),
    // The binding's undo manager answers the undo keys: only this editor's own edits are undone.
    bodyBinding(text),
    search({ top: true, createPanel: createSearchPanel }),
    Prec.highest(keymap.of(formattingKeymap)),
    keymap.of([...searchKeymap, ...defaultKeymap]),
    EditorState.tabSize.of(2),
  ];
}


/** Cmd/Ctrl-click on a link in live preview follows it, as a tap does on a touch screen. */
function livePreviewClicks(openWiki: (target: string) => void): Extension {
  return EditorView.domEventHandlers({
    click(event, view) {
      if (!(event.metaKey || event.ctrlKey)) return false;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
      const link = pos === null ? null : previewLinkAt(view.state, pos);
      if (!link || link.kind === 'wiki') return false;
      event.preventDefault();
      followPreviewLink(link, openWiki);
      return true;
    },
  });
}
