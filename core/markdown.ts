// Markdown source to an HTML fragment, with no document object model, so that the reading view,
// canvas cards and published pages (rendered before upload) all draw the same thing.
import type { SyntaxNode, TreeCursor } from '@lezer/common';
import { stripCardStates } from './cardTails';
import { escapeAttribute, escapeText } from './htmlEscape';
import { linkLabel } from './links';
import { markdownParser, sourceSlice, tokenizeWikiLinks, tokensBefore, type TokenizedText } from './markdownDialect';
import { safeUrl, zoteroPage } from './safeUrl';
import { parseHeadings } from './outline';
import { lineAt, lineStarts } from './lines';

export { safeUrl, zoteroPage } from './safeUrl';
export { MARKDOWN_DIALECT } from './markdownDialect';

export const HEADING_ANCHOR = 'h-';

export interface MarkdownRenderOptions {
  /** Outside the application a wiki link needs an address; null: not published, plain text. */
  wikiHref?: (target: string) => string | null | undefined;
  externalImages?: 'load' | 'ask';
  cards?: boolean;
}

// Deeper trees degrade to their escaped text rather than exhausting the stack.
const MAX_DEPTH = 400;

const DONE_LABEL = 'Отметить невыполненной';
const TODO_LABEL = 'Отметить выполненной';

interface Context {
  /** The parsed text: the note with each wiki link replaced by a token. */
  text: string;
  tokenized: TokenizedText;
  /** The finished element of each wiki link, by token. */
  links: string[];
  options: MarkdownRenderOptions;
  lineStarts: number[];
  heading: number;
}

/** A range of the note as it was written: code and attribute values show a wiki link's own text. */
function source(context: Context, from: number, to: number): string {
  return sourceSlice(context.tokenized, from, to);
}

/** A range of the note as escaped text, each wiki link as its element. */
function text(context: Context, from: number, to: number): string {
  const { at } = context.tokenized;
  let token = at.length === 0 ? 0 : tokensBefore(context.tokenized, from);
  if (token >= at.length || at[token]! >= to) return escapeText(context.text.slice(from, to));
  let out = '';
  let position = from;
  for (; token < at.length && at[token]! < to; token++) {
    out += escapeText(context.text.slice(position, at[token])) + context.links[token];
    position = at[token]! + 1;
  }
  return out + escapeText(context.text.slice(position, to));
}

const ADDRESS_HOLDERS: ReadonlySet<string> = new Set(['Link', 'Image', 'Autolink']);

/**
 * Renders the content of the cursor's node into `out`: the text between children escaped, each
 * child rendered. A cursor, not node objects, because a long note has hundreds of thousands of
 * nodes; the cursor is back on the same node afterwards.
 */
function emitContent(context: Context, cursor: TreeCursor, depth: number, out: string[]): void {
  let position = cursor.from;
  const end = cursor.to;
  const holdsAddress = ADDRESS_HOLDERS.has(cursor.name);
  if (cursor.firstChild()) {
    do {
      if (cursor.from > position) out.push(text(context, position, cursor.from));
      // The address of a link or image is used by the element itself, not shown.
      if (!(holdsAddress && cursor.name === 'URL')) emitNode(context, cursor, depth + 1, out);
      position = cursor.to;
    } while (cursor.nextSibling());
    cursor.parent();
  }
  if (end > position) out.push(text(context, position, end));
}

function content(context: Context, node: SyntaxNode, depth: number): string {
  const out: string[] = [];
  emitContent(context, node.cursor(), depth, out);
  return out.join('');
}

function childNamed(node: SyntaxNode, name: string): SyntaxNode | null {
  for (let child = node.firstChild; child; child = child.nextSibling) if (child.name === name) return child;
  return null;
}

/** A link destination may be written in angle brackets, which are not part of the address. */
function destination(context: Context, node: SyntaxNode): string {
  const url = childNamed(node, 'URL');
  if (!url) return '';
  const raw = source(context, url.from, url.to);
  return raw.startsWith('<') && raw.endsWith('>') && raw.length >= 2 ? raw.slice(1, -1) : raw;
}

function pageMark(address: string, label: string): string {
  const page = zoteroPage(address);
  return page !== null && !label.includes(page) ? ` <span class="md-page">p. ${escapeText(page)}</span>` : '';
}

function renderLink(context: Context, node: SyntaxNode, depth: number): string {
  const address = destination(context, node);
  const label = content(context, node, depth);
  const shown = label === '' ? escapeText(address) : label;
  const safe = safeUrl(address, false);
  if (safe === null) return shown;
  return `<a href="${escapeAttribute(safe)}" target="_blank" rel="noopener noreferrer">${shown}</a>${pageMark(safe, label)}`;
}

/**
 * Whether an allowed image address reaches another host: a web scheme, or a network-path address
 * ("//host/p.png", which a browser also reads with backslashes) that takes the page's scheme.
 */
function isExternal(address: string): boolean {
  return /^(?:https?:|[\\/]{2})/i.test(address);
}

function renderImage(context: Context, node: SyntaxNode): string {
  const address = destination(context, node);
  const raw = source(context, node.from, node.to);
  const close = raw.indexOf(']');
  const alt = raw.slice(2, close < 0 ? raw.length : close);
  const safe = safeUrl(address, true);
  if (safe === null) return escapeText(alt);
  if (context.options.externalImages === 'ask' && isExternal(safe)) {
    // The address stays out of `src`: a browser would fetch it at once and tell the foreign server.
    return `<button type="button" class="deferred-image" data-image-src="${escapeAttribute(safe)}" data-image-alt="${escapeAttribute(alt)}">${escapeText(alt)}</button>`;
  }
  return `<img src="${escapeAttribute(safe)}" alt="${escapeAttribute(alt)}"/>`;
}

/** A bare "www." address is absolute on the web, never relative to the page. */
function autolinkHref(value: string): string {
  return /^www\./i.test(value) ? `https://${value}` : value;
}

function renderAutolink(context: Context, value: string): string {
  const href = autolinkHref(value);
  const safe = safeUrl(href, false);
  if (safe === null) return escapeText(value);
  return `<a href="${escapeAttribute(safe)}" target="_blank" rel="noopener noreferrer">${escapeText(value)}</a>`;
}

const OPENING_FENCE = /^[ \t]*(?:`{3,}|~{3,})[^\n]*\n?/;
const CLOSING_FENCE = /\n?[ \t]*(?:`{3,}|~{3,})[ \t]*$/;
const INFO_WORD = /^[ \t]*(?:`{3,}|~{3,})[ \t]*([\p{L}\p{N}_#+.-]+)/u;

function renderCode(context: Context, node: SyntaxNode): string {
  // Code is literal: a wiki link in it is the text that was written.
  const raw = source(context, node.from, node.to);
  let body: string;
  let word = '';
  if (node.name === 'FencedCode') {
    word = (INFO_WORD.exec(raw)?.[1] ?? '').toLowerCase();
    const afterOpening = raw.replace(OPENING_FENCE, '');
    body = afterOpening.replace(CLOSING_FENCE, '');
  } else {
    body = raw
      .split('\n')
      .map((line) => line.replace(/^(?: {1,4}|\t)/, ''))
      .join('\n');
  }
  const cls = word === '' ? '' : ` class="language-${escapeAttribute(word)}"`;
  return `<pre><code${cls}>${escapeText(body)}</code></pre>\n`;
}

function renderTable(context: Context, node: SyntaxNode, depth: number): string {
  let head = '';
  let body = '';
  for (let row = node.firstChild; row; row = row.nextSibling) {
    if (row.name !== 'TableHeader' && row.name !== 'TableRow') continue;
    const tag = row.name === 'TableHeader' ? 'th' : 'td';
    let cells = '';
    for (let cell = row.firstChild; cell; cell = cell.nextSibling) {
      if (cell.name !== 'TableCell') continue;
      cells += `<${tag} dir="auto">${content(context, cell, depth + 1).trim()}</${tag}>`;
    }
    if (row.name === 'TableHeader') head += `<tr>${cells}</tr>`;
    else body += `<tr>${cells}</tr>`;
  }
  return `<div class="md-table-wrap"><table><thead>${head}</thead><tbody>${body}</tbody></table></div>\n`;
}

const CLOZE = /\{\{([^{}\n]+)\}\}/g;
const CLOZE_ONE = /\{\{[^{}\n]+\}\}/;
const TAG = /<[^>]*>/g;

/**
 * The card rules read text only, never markup: every tag is masked by characters that are no card
 * syntax, and the real HTML is cut at the places found in the masked copy. Sound because this
 * renderer's own output has a "<" only where a tag begins and a ">" only where it ends (text and
 * attribute values escape both), so no address or title can break out of its attribute.
 */
function maskTags(html: string): string {
  return html.replace(TAG, (tag) => '\u0000'.repeat(tag.length));
}

function cardParagraph(question: string, answer: string): string {
  return `<p class="md-card" dir="auto"><span class="md-card-q">${question}</span><span class="md-card-a">${answer}</span></p>\n`;
}

/** In a deck, the lines of one paragraph may be several cards written one after another. */
function renderCardParagraph(rendered: string): string {
  const masked = maskTags(rendered);
  let out = '';
  let pending: string[] = [];
  let split = -1;
  const flush = (): void => {
    if (pending.length === 0) return;
    if (split >= 1) out += cardParagraph(pending.slice(0, split).join('\n'), pending.slice(split).join('\n'));
    else out += `<p dir="auto">${pending.join('\n')}</p>\n`;
    pending = [];
    split = -1;
  };
  let start = 0;
  while (start <= masked.length) {
    const feed = masked.indexOf('\n', start);
    const end = feed < 0 ? masked.length : feed;
    const line = rendered.slice(start, end);
    const mask = masked.slice(start, end);
    start = end + 1;
    const separator = mask.indexOf(' :: ');
    if (separator > 0) {
      flush();
      out += cardParagraph(line.slice(0, separator), line.slice(separator + 4));
      continue;
    }
    if (mask.includes('{{') && CLOZE_ONE.test(mask)) {
      flush();
      let marked = '';
      let position = 0;
      for (const gap of mask.matchAll(CLOZE)) {
        const at = gap.index;
        marked += `${line.slice(position, at)}<mark class="md-cloze">${line.slice(at + 2, at + gap[0].length - 2)}</mark>`;
        position = at + gap[0].length;
      }
      out += `<p class="md-card md-card-cloze" dir="auto">${marked}${line.slice(position)}</p>\n`;
      continue;
    }
    if (mask.trim() === '?' && pending.length > 0 && split < 0) {
      split = pending.length;
      continue;
    }
    pending.push(line);
  }
  flush();
  return out;
}

function emitNode(context: Context, cursor: TreeCursor, depth: number, out: string[]): void {
  if (depth > MAX_DEPTH) {
    out.push(text(context, cursor.from, cursor.to));
    return;
  }
  switch (cursor.name) {
    case 'Document':
      emitContent(context, cursor, depth, out);
      return;
    case 'Paragraph':
      if (context.options.cards) {
        const inner: string[] = [];
        emitContent(context, cursor, depth, inner);
        out.push(renderCardParagraph(inner.join('')));
      } else {
        wrap(context, cursor, depth, out, '<p dir="auto">', '</p>\n');
      }
      return;
    case 'HeaderMark':
    case 'EmphasisMark':
    case 'StrikethroughMark':
    case 'CodeMark':
    case 'LinkMark':
    case 'QuoteMark':
    case 'ListMark':
      return;
    default: {
      const element = ELEMENTS[cursor.name];
      if (element) wrap(context, cursor, depth, out, element[0], element[1]);
      else out.push(renderNode(context, cursor.node, depth));
    }
  }
}

// Nodes that become one element around their rendered content.
const ELEMENTS: Readonly<Record<string, readonly [string, string]>> = {
  Blockquote: ['<blockquote dir="auto">', '</blockquote>\n'],
  BulletList: ['<ul>', '</ul>\n'],
  OrderedList: ['<ol>', '</ol>\n'],
  ListItem: ['<li dir="auto">', '</li>\n'],
  Emphasis: ['<em>', '</em>'],
  StrongEmphasis: ['<strong>', '</strong>'],
  Strikethrough: ['<del>', '</del>'],
};

function wrap(context: Context, cursor: TreeCursor, depth: number, out: string[], open: string, close: string): void {
  out.push(open);
  emitContent(context, cursor, depth, out);
  out.push(close);
}

function renderNode(context: Context, node: SyntaxNode, depth: number): string {
  switch (node.name) {
    case 'ATXHeading1':
    case 'ATXHeading2':
    case 'ATXHeading3':
    case 'ATXHeading4':
    case 'ATXHeading5':
    case 'ATXHeading6': {
      const level = node.name.slice(-1);
      const index = context.heading++;
      return `<h${level} id="${HEADING_ANCHOR}${index}" data-h="${index}" dir="auto">${content(context, node, depth).trim()}</h${level}>\n`;
    }
    case 'FencedCode':
    case 'CodeBlock':
      return renderCode(context, node);
    case 'HorizontalRule':
      return '<hr/>\n';
    case 'HardBreak':
      return '<br/>\n';
    case 'InlineCode':
      return `<code>${escapeText(source(context, node.from, node.to).replace(/^`+|`+$/g, ''))}</code>`;
    case 'Link':
      return renderLink(context, node, depth);
    case 'Image':
      return renderImage(context, node);
    case 'Table':
      return renderTable(context, node, depth);
    case 'Autolink':
      return renderAutolink(context, source(context, node.from, node.to).replace(/^</, '').replace(/>$/, ''));
    case 'Escape':
      return text(context, node.from + 1, node.to);
    case 'Entity':
      return context.text.slice(node.from, node.to);
    case 'URL':
      // Inside a link, image or autolink the address is used there; here it is a bare address.
      return renderAutolink(context, source(context, node.from, node.to));
    case 'TaskMarker': {
      const done = /[xX]/.test(context.text.slice(node.from, node.to));
      const line = lineAt(context.lineStarts, node.from);
      return `<input class="md-task-checkbox" type="checkbox" data-task-line="${line}" aria-label="${done ? DONE_LABEL : TODO_LABEL}"${done ? ' checked' : ''}/>`;
    }
    default:
      // Raw HTML and anything unknown is shown as its text, never passed through.
      return node.firstChild ? content(context, node, depth) : text(context, node.from, node.to);
  }
}

function renderWikiLink(target: string, label: string, options: MarkdownRenderOptions): string {
  const shown = escapeText(label);
  if (!options.wikiHref) {
    return `<a class="wiki-link" role="link" tabindex="0" data-wiki-target="${escapeAttribute(target)}">${shown}</a>`;
  }
  const given = options.wikiHref(target);
  // The caller's address obeys the same rule as any other.
  const href = given === null || given === undefined ? null : safeUrl(given, false);
  if (href === null) return `<span class="wiki-link-plain">${shown}</span>`;
  return `<a class="wiki-link" href="${escapeAttribute(href)}" rel="noopener noreferrer">${shown}</a>`;
}


function render(note: string, options: MarkdownRenderOptions): string {
  const tokenized = tokenizeWikiLinks(options.cards ? stripCardStates(note) : note);
  const { text } = tokenized;
  const links = tokenized.links.map((link) => renderWikiLink(link.target, linkLabel(link), options));
  const context: Context = { text, tokenized, links, options, lineStarts: lineStarts(text), heading: 0 };
  const out: string[] = [];
  emitNode(context, markdownParser.parse(text).cursor(), 0, out);
  const html = out.join('').trim();
  return html === '' ? '<p class="md-empty"></p>' : html;
}

/** Never throws: anything the renderer cannot take degrades to its escaped text. */
export function renderMarkdownHtml(source: string, options: MarkdownRenderOptions = {}): string {
  try {
    return render(source, options);
  } catch {
    const text = escapeText(source).trim();
    return text === '' ? '<p class="md-empty"></p>' : `<p dir="auto">${text}</p>`;
  }
}

/** A static table of contents for pages without scripts; levels are classes on a flat list. */
export function renderOutlineHtml(source: string): string {
  const headings = parseHeadings(source);
  if (headings.length < 2) return '';
  const shallowest = Math.min(...headings.map((heading) => heading.level));
  const items = headings
    .map((heading) => `<li class="md-outline-${Math.min(heading.level - shallowest, 3)}"><a href="#${HEADING_ANCHOR}${heading.index}">${escapeText(heading.text)}</a></li>`)
    .join('');
  return `<nav class="md-outline" aria-label="Contents"><ul>${items}</ul></nav>`;
}
