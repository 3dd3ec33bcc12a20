// Folding under headings: a chevron hanging in the left margin of every foldable heading, a "…" after
// a folded one, and the folds remembered per note on this device.
import { codeFolding, foldable, foldedRanges, foldEffect, forceParsing, syntaxTree, unfoldEffect } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { Id } from '../../core/ids';
import { readDevicePreference, removeDevicePreference, writeDevicePreference } from '../devicePreference';
import { tr } from '../i18n';
import { QuietTimer } from '../quietTimer';

const HEADING = /^#{1,6}\s/;
const SAVE_AFTER_MS = 300;
const RESTORE_PARSE_MS = 200;

export interface FoldRange {
  from: number;
  to: number;
}

export const foldsKey = (noteId: Id) => `zeku:folds:${noteId}`;

/** The remembered folds; entries that are not objects with two numbers are ignored. */
export function parseStoredFolds(raw: string | null): FoldRange[] {
  if (raw === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is FoldRange =>
      typeof entry === 'object' && entry !== null && Number.isFinite((entry as FoldRange).from) && Number.isFinite((entry as FoldRange).to),
  ).map(({ from, to }) => ({ from, to }));
}

/** The section under the heading line at this position, as the Markdown fold service gives it. */
function headingSection(state: EditorState, lineStart: number): FoldRange | null {
  const line = state.doc.lineAt(lineStart);
  if (!HEADING.test(line.text)) return null;
  return foldable(state, line.from, line.to);
}

/**
 * The remembered folds that still fit the text: not empty, inside it, starting at the end of a
 * heading line whose section starts there too; each ends at the smaller of the two ends.
 */
export function restorableFolds(state: EditorState, stored: readonly FoldRange[]): FoldRange[] {
  const out: FoldRange[] = [];
  for (const { from, to } of stored) {
    if (to > state.doc.length || to <= from || from < 0) continue;
    const line = state.doc.lineAt(from);
    if (line.to !== from) continue;
    const section = headingSection(state, line.from);
    if (!section || section.from !== from) continue;
    out.push({ from, to: Math.min(to, section.to) });
  }
  return out;
}

function allFolds(state: EditorState): FoldRange[] {
  const folds: FoldRange[] = [];
  foldedRanges(state).between(0, state.doc.length, (from, to) => {
    folds.push({ from, to });
  });
  return folds;
}

/**
 * The chevron finds its heading from its place in the text when pressed, so it holds no position:
 * typing above a heading keeps its chevron's button instead of drawing a new one on every key.
 */
export class ChevronWidget extends WidgetType {
  constructor(readonly folded: boolean) {
    super();
  }
  override eq(other: ChevronWidget): boolean {
    return other.folded === this.folded;
  }
  toDOM(view: EditorView): HTMLElement {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = this.folded ? 'cm-fold-chevron folded' : 'cm-fold-chevron';
    button.textContent = '›';
    button.setAttribute('aria-label', tr(this.folded ? 'unfold' : 'fold'));
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', (event) => {
      event.preventDefault();
      const line = view.state.doc.lineAt(view.posAtDOM(button));
      const folded = allFolds(view.state).find((range) => range.from === line.to);
      if (folded) {
        view.dispatch({ effects: unfoldEffect.of(folded) });
        return;
      }
      const section = headingSection(view.state, line.from);
      if (section) view.dispatch({ effects: foldEffect.of(section) });
    });
    return button;
  }
  override ignoreEvent(): boolean {
    return true;
  }
}

/** The chevrons of the heading lines within `visible` (the editor's visible ranges). */
export function chevronDecorations(state: EditorState, visible: readonly { from: number; to: number }[]): DecorationSet {
  const folded = new Set(allFolds(state).map((range) => range.from));
  const ranges: Range<Decoration>[] = [];
  for (const { from, to } of visible) {
    for (let pos = from; pos <= to; ) {
      const line = state.doc.lineAt(pos);
      pos = line.to + 1;
      if (!HEADING.test(line.text)) continue;
      const isFolded = folded.has(line.to);
      if (!isFolded && !headingSection(state, line.from)) continue;
      ranges.push(Decoration.line({ class: isFolded ? 'cm-fold-head cm-fold-head-folded' : 'cm-fold-head' }).range(line.from));
      ranges.push(Decoration.widget({ widget: new ChevronWidget(isFolded), side: -1 }).range(line.from));
    }
  }
  return Decoration.set(ranges, true);
}

function foldsChanged(update: ViewUpdate): boolean {
  return update.transactions.some((tr) => tr.effects.some((effect) => effect.is(foldEffect) || effect.is(unfoldEffect)));
}

export function headingFolding(noteId: Id): Extension {
  const key = foldsKey(noteId);
  return [
    codeFolding({
      placeholderDOM: () => {
        const mark = document.createElement('span');
        mark.className = 'cm-fold-mark';
        mark.textContent = '…';
        return mark;
      },
    }),
    ViewPlugin.fromClass(
      class {
        decorations: DecorationSet;
        readonly saver = new QuietTimer(SAVE_AFTER_MS, () => this.save());
        restore: ReturnType<typeof setTimeout>;
        constructor(readonly view: EditorView) {
          this.decorations = chevronDecorations(view.state, view.visibleRanges);
          this.restore = setTimeout(() => {
            const stored = parseStoredFolds(readDevicePreference(key));
            // Most notes have nothing folded, and parsing a long one whole would hold up its opening.
            if (stored.length === 0) return;
            // A long note is parsed only up to the viewport at first; the sections need the whole tree.
            forceParsing(view, view.state.doc.length, RESTORE_PARSE_MS);
            const folds = restorableFolds(view.state, stored);
            if (folds.length > 0) view.dispatch({ effects: folds.map((range) => foldEffect.of(range)) });
          }, 0);
        }
        update(update: ViewUpdate) {
          const changed = foldsChanged(update);
          // A heading's section is known only once the parser has reached it, which on a long
          // note can be after the last edit or scroll.
          const parsed = syntaxTree(update.startState) !== syntaxTree(update.state);
          if (update.docChanged || update.viewportChanged || changed || parsed) this.decorations = chevronDecorations(update.state, update.view.visibleRanges);
          if (update.docChanged || changed) this.saver.poke();
        }
        save() {
          this.saver.cancel();
          const folds = allFolds(this.view.state);
          if (folds.length === 0) removeDevicePreference(key);
          else writeDevicePreference(key, JSON.stringify(folds));
        }
        destroy() {
          clearTimeout(this.restore);
          // A fold made just before the note closed is still remembered.
          this.saver.flush();
        }
      },
      { decorations: (plugin) => plugin.decorations },
    ),
  ];
}
