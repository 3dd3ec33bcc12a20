// Wiki links in the editor: marked on every line, opened with Cmd/Ctrl-click, completed after "[["
// from the titles of the other notes, and dropped in from the notes list at a point.
import { autocompletion, type Completion, type CompletionContext, type CompletionResult } from '@codemirror/autocomplete';
import { EditorSelection, type EditorState, type Extension, type Range, type TransactionSpec } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { Id } from '../../core/ids';
import { canonicalWikiTarget } from '../../core/links';
import { tr } from '../i18n';
import { completionTitles } from '../links';
import { wikiLinkIndex, wikiLinksBetween, wikiLinksOf } from './wikiLinkIndex';

const MAX_OPTIONS = 30;

/** A title as it can stand inside double brackets. */
export function wikiLinkTarget(title: string): string {
  return canonicalWikiTarget(title);
}

/** Marks for the links in the visible ranges (the whole text unless told otherwise). */
export function wikiMarks(state: EditorState, visible: readonly { from: number; to: number }[] = [{ from: 0, to: state.doc.length }]): DecorationSet {
  const ranges: Range<Decoration>[] = [];
  const links = wikiLinksOf(state);
  let done = -1;
  for (const { from, to } of visible) {
    for (const link of wikiLinksBetween(links, from, to)) {
      if (link.from <= done) continue;
      done = link.from;
      ranges.push(
        Decoration.mark({
          class: 'cm-wiki-link',
          attributes: { 'data-wiki-target': link.target, title: tr('cmd-ctrl-click-to-open-the-note') },
        }).range(link.from, link.to),
      );
    }
  }
  return Decoration.set(ranges);
}

const wikiMarkPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = wikiMarks(view.state, view.visibleRanges);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = wikiMarks(update.state, update.view.visibleRanges);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** The completion's edit: the typed part becomes the target, closing brackets added unless already there. */
export function completeWikiLink(state: EditorState, from: number, to: number, title: string): TransactionSpec {
  const target = wikiLinkTarget(title);
  const closing = state.sliceDoc(to, to + 2) === ']]' ? '' : ']]';
  const insert = target + closing;
  return {
    changes: { from, to, insert },
    selection: EditorSelection.cursor(from + insert.length),
    userEvent: 'input.complete',
  };
}

/** Titles offered after an open "[[" whose typed part holds no "]", "|" or line break. */
export function wikiCompletions(context: CompletionContext, titles: readonly string[]): CompletionResult | null {
  const typed = context.matchBefore(/\[\[[^\]|\n]*$/);
  if (!typed) return null;
  const from = typed.from + 2;
  const options: Completion[] = titles.map((title) => ({
    label: title,
    apply: (view: EditorView, _completion: Completion, applyFrom: number, applyTo: number) =>
      view.dispatch(completeWikiLink(view.state, applyFrom, applyTo, title)),
  }));
  return { from, options, validFor: /^[^\]|\n]*$/ };
}

export function wikiLinkExtensions(noteId: Id, openWiki: (target: string) => void): Extension {
  return [
    wikiLinkIndex,
    wikiMarkPlugin,
    EditorView.domEventHandlers({
      click(event) {
        if (!(event.metaKey || event.ctrlKey)) return false;
        const link = (event.target as HTMLElement | null)?.closest?.<HTMLElement>('[data-wiki-target]');
        if (!link) return false;
        event.preventDefault();
        openWiki(link.dataset.wikiTarget ?? '');
        return true;
      },
    }),
    autocompletion({
      override: [(context) => wikiCompletions(context, completionTitles(noteId).map((entry) => entry.title))],
      maxRenderedOptions: MAX_OPTIONS,
      icons: false,
    }),
  ];
}

/** The text to insert for a dropped note: a space on each side that needs one. */
export function droppedLink(state: EditorState, pos: number, title: string): TransactionSpec | null {
  const target = wikiLinkTarget(title);
  if (target === '') return null;
  const before = pos > 0 && !/\s/.test(state.sliceDoc(pos - 1, pos)) ? ' ' : '';
  const after = pos < state.doc.length && !/\s/.test(state.sliceDoc(pos, pos + 1)) ? ' ' : '';
  const insert = `${before}[[${target}]]${after}`;
  return { changes: { from: pos, insert }, selection: EditorSelection.cursor(pos + insert.length), userEvent: 'input.drop' };
}

/** Drops a wiki link into the editor under a client point; false when there is none. */
export function insertWikiLinkAtPoint(rawTitle: string, point: { x: number; y: number }): boolean {
  const element = document.elementFromPoint(point.x, point.y)?.closest<HTMLElement>('.cm-editor');
  const view = element ? EditorView.findFromDOM(element) : null;
  if (!view) return false;
  const pos = view.posAtCoords(point) ?? view.state.doc.length;
  const change = droppedLink(view.state, pos, rawTitle);
  if (!change) return false;
  view.dispatch(change);
  view.focus();
  return true;
}
