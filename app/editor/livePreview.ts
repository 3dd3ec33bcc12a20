// Live preview: on every line that does not hold the caret, the Markdown syntax is hidden, so those
// lines read as formatted text while the line being edited shows its raw characters. Recomputed for
// the visible ranges when the text, the viewport, the selection or the syntax tree changes; the
// wiki links come from the index kept edit by edit.
import { syntaxTree } from '@codemirror/language';
import type { EditorState, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import type { WikiLink } from '../../core/links';
import { safeUrl } from '../../core/safeUrl';
import { copyButton } from './copyButton';
import { openExternal } from './externalLinks';
import { touchedLines } from './selectionLines';
import { wikiLinksBetween, wikiLinksOf } from './wikiLinkIndex';

const HIDDEN = new Set(['HeaderMark', 'EmphasisMark', 'StrikethroughMark', 'LinkMark', 'QuoteMark']);
const hide = Decoration.replace({});
const liveLink = Decoration.mark({ class: 'cm-live-link' });
const lineClass = (name: string) => Decoration.line({ class: name });

class CopyCodeWidget extends WidgetType {
  constructor(readonly code: string) {
    super();
  }
  override eq(other: CopyCodeWidget): boolean {
    return other.code === this.code;
  }
  toDOM(): HTMLElement {
    const button = copyButton('cm-live-copy', () => this.code);
    // A press does not move the caret.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    return button;
  }
  override ignoreEvent(): boolean {
    return true;
  }
}

/** Wiki links sorted by start, with a lookup of the one holding a range. */
class WikiRanges {
  constructor(readonly links: readonly WikiLink[]) {}
  holding(from: number, to: number): WikiLink | undefined {
    let low = 0;
    let high = this.links.length - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      const link = this.links[middle]!;
      if (link.to <= from) low = middle + 1;
      else if (link.from > from) high = middle - 1;
      else return to <= link.to ? link : undefined;
    }
    return undefined;
  }
}

/** Numbers of the lines that hold a selection range (the caret's line included). */
export function activeLineNumbers(state: EditorState): Set<number> {
  return new Set(touchedLines(state).map((line) => line.number));
}

/** The labelled link's label: between its first and second link marks. */
function linkLabel(node: SyntaxNode): { from: number; to: number } | null {
  const marks = node.getChildren('LinkMark');
  if (marks.length < 2) return null;
  return { from: marks[0]!.to, to: marks[1]!.from };
}

/** The ranges of the text to decorate: the whole text unless told otherwise (the editor's visible ranges). */
type Ranges = readonly { from: number; to: number }[];

export function livePreviewDecorations(state: EditorState, visible?: Ranges): DecorationSet {
  const doc = state.doc;
  const ranges: Ranges = visible ?? [{ from: 0, to: doc.length }];
  const active = activeLineNumbers(state);
  const lineActive = (pos: number) => active.has(doc.lineAt(pos).number);
  const allLinks = wikiLinksOf(state);
  const decorations: Range<Decoration>[] = [];
  // A node that reaches into two visible ranges is entered twice; line classes are kept per line.
  const seen = new Set<string>();
  const lineClasses = new Map<number, string>();

  for (const range of ranges) {
    const wikis = new WikiRanges(wikiLinksBetween(allLinks, doc.lineAt(range.from).from, doc.lineAt(range.to).to));
    const firstVisible = doc.lineAt(range.from).number;
    const lastVisible = doc.lineAt(range.to).number;
    syntaxTree(state).iterate({
      from: range.from,
      to: range.to,
      enter: (ref) => {
        const name = ref.name;
        if (ranges.length > 1) {
          const key = `${name}:${ref.from}:${ref.to}`;
          if (seen.has(key)) return;
          seen.add(key);
        }
        const parent = ref.node.parent?.name;
        // Addresses and labels look like links on every line.
        if (name === 'URL' && parent !== 'Link' && parent !== 'Image' && !wikis.holding(ref.from, ref.to)) {
          decorations.push(liveLink.range(ref.from, ref.to));
        } else if (name === 'Link') {
          const label = linkLabel(ref.node);
          if (label && label.to > label.from && !wikis.holding(ref.from, ref.to)) decorations.push(liveLink.range(label.from, label.to));
        }
        if (name === 'FencedCode') {
          if (lineActive(ref.from)) return;
          const first = doc.lineAt(ref.from);
          const last = doc.lineAt(ref.to);
          for (let n = Math.max(first.number, firstVisible); n <= Math.min(last.number, lastVisible); n++) {
            const classes = ['cm-live-code', n === first.number ? 'cm-live-code-open' : '', n === last.number ? 'cm-live-code-close' : ''];
            lineClasses.set(doc.line(n).from, classes.filter(Boolean).join(' '));
          }
          if (first.number < firstVisible) return;
          // The code between the fences; an unclosed block runs to the end of the text.
          const closed = ref.node.getChildren('CodeMark').length > 1 && last.number > first.number;
          const end = closed ? last.number - 1 : last.number;
          const code = end > first.number ? doc.sliceString(doc.line(first.number + 1).from, doc.line(end).to) : '';
          decorations.push(Decoration.widget({ widget: new CopyCodeWidget(code), side: 1 }).range(first.to));
          return;
        }
        if (name === 'Blockquote') {
          if (lineActive(ref.from)) return;
          const first = doc.lineAt(ref.from).number;
          const last = doc.lineAt(ref.to).number;
          for (let n = Math.max(first, firstVisible); n <= Math.min(last, lastVisible); n++) {
            if (!active.has(n)) lineClasses.set(doc.line(n).from, 'cm-live-blockquote');
          }
          return;
        }
        if (lineActive(ref.from) || wikis.holding(ref.from, ref.to)) return;
        if (HIDDEN.has(name)) {
          let to = ref.to;
          if (name === 'HeaderMark' && doc.sliceString(to, to + 1) === ' ') to += 1;
          if (to > ref.from) decorations.push(hide.range(ref.from, to));
        } else if ((name === 'CodeMark' && parent === 'InlineCode') || (name === 'URL' && (parent === 'Link' || parent === 'Image'))) {
          decorations.push(hide.range(ref.from, ref.to));
        }
      },
    });

    for (const link of wikis.links) {
      if (lineActive(link.from) || (ranges.length > 1 && seen.has(`wiki:${link.from}`))) continue;
      seen.add(`wiki:${link.from}`);
      const bar = doc.sliceString(link.from, link.to).indexOf('|');
      decorations.push(hide.range(link.from, bar >= 0 ? link.from + bar + 1 : link.from + 2));
      decorations.push(hide.range(link.to - 2, link.to));
    }
  }
  for (const [from, name] of lineClasses) decorations.push(lineClass(name).range(from));
  return Decoration.set(decorations, true);
}

export type PreviewLink = { kind: 'wiki'; target: string } | { kind: 'url'; url: string };

/** The link a position lies on, as a tap in live preview follows it; addresses pass the link filter. */
export function previewLinkAt(state: EditorState, pos: number): PreviewLink | null {
  const wiki = wikiLinkAt(state, pos);
  if (wiki) return { kind: 'wiki', target: wiki.target };
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
    if (node.name === 'Link' || node.name === 'Autolink') {
      const url = node.getChild('URL');
      if (!url) return null;
      if (node.name === 'Link') {
        const label = linkLabel(node);
        if (!label || pos <= node.from || pos > label.to) return null;
      }
      return addressLink(state.sliceDoc(url.from, url.to));
    }
    if (node.name === 'URL') {
      const parent = node.parent?.name;
      if (parent !== 'Link' && parent !== 'Image' && parent !== 'Autolink') return addressLink(state.sliceDoc(node.from, node.to));
    }
  }
  return null;
}

/** The wiki link holding a position (start inclusive, end exclusive). */
function wikiLinkAt(state: EditorState, pos: number): WikiLink | undefined {
  return wikiLinksBetween(wikiLinksOf(state), pos, pos + 1).find((link) => pos >= link.from && pos < link.to);
}

function addressLink(raw: string): PreviewLink | null {
  const url = safeUrl(raw.replace(/^<|>$/g, ''));
  return url === null ? null : { kind: 'url', url };
}

export const livePreviewExtension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = livePreviewDecorations(view.state, view.visibleRanges);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged || update.selectionSet || syntaxTree(update.startState) !== syntaxTree(update.state)) {
        this.decorations = livePreviewDecorations(update.state, update.view.visibleRanges);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** Follows a link found by `previewLinkAt`: a wiki link by the shell's opener, an address outside. */
export function followPreviewLink(link: PreviewLink, openWiki: (target: string) => void): void {
  if (link.kind === 'wiki') openWiki(link.target);
  else openExternal(link.url);
}

const SWIPE_PX = 10;

/** A tap on a link follows it, unless the caret already sits inside that link. Touch screens only. */
export function livePreviewTouchLinks(openWiki: (target: string) => void) {
  let press: { x: number; y: number; link: PreviewLink } | null = null;
  return EditorView.domEventHandlers({
    touchstart(event, view) {
      press = null;
      if (event.touches.length !== 1) return false;
      const touch = event.touches[0]!;
      const pos = view.posAtCoords({ x: touch.clientX, y: touch.clientY });
      if (pos === null) return false;
      const link = previewLinkAt(view.state, pos);
      if (!link) return false;
      const head = view.state.selection.main.head;
      if (view.hasFocus && previewLinkAt(view.state, head) !== null && sameLink(view.state, head, pos)) return false;
      press = { x: touch.clientX, y: touch.clientY, link };
      return false;
    },
    touchmove(event) {
      const touch = event.touches[0];
      if (press && touch && Math.hypot(touch.clientX - press.x, touch.clientY - press.y) > SWIPE_PX) press = null;
      return false;
    },
    touchend(event) {
      if (!press) return false;
      const { link } = press;
      press = null;
      event.preventDefault();
      followPreviewLink(link, openWiki);
      return true;
    },
  });
}

/** Whether two positions lie in the same link node or wiki link. */
function sameLink(state: EditorState, a: number, b: number): boolean {
  const wiki = wikiLinkAt(state, a);
  if (wiki) return b >= wiki.from && b < wiki.to;
  const holder = (pos: number) => {
    for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
      if (node.name === 'Link' || node.name === 'Autolink' || (node.name === 'URL' && node.parent?.name !== 'Link')) return node.from;
    }
    return -1;
  };
  const at = holder(a);
  return at >= 0 && at === holder(b);
}
