// Markdown source to an HTML fragment, with no document object model, so that the reading view,
// canvas cards and published pages (rendered before upload) all draw the same thing.
import type { SyntaxNode, TreeCursor } from '@lezer/common';
import { stripCardStates } from './cardTails';
import { escapeAttribute, escapeText } from './htmlEscape';
import { linkLabel } from './links';
import { markdownParser, restoreWikiSources, tokenizeWikiLinks, WIKI_TOKEN } from './markdownDialect';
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
  text: string;
  options: MarkdownRenderOptions;
  lineStarts: number[];
  heading: number;
  /** Original source of each wiki-link token, for attribute values. */
  sources: string[];
}

/** Attribute values never carry a rendered link: a token there reads as the link's own text. */
function attr(context: Context, value: string): string {
  return escapeAttribute(restoreWikiSources(value, context.sources));
}

function slice(context: Context, from: number, to: number): string {
  return context.text.slice(from, to);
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
      if (cursor.from > position) out.push(escapeText(slice(context, position, cursor.from)));
      // The address of a link or image is used by the element itself, not shown.
      if (!(holdsAddress && cursor.name === 'URL')) emitNode(context, cursor, depth + 1, out);
      position = cursor.to;
    } while (cursor.nextSibling());
    cursor.parent();
  }
  if (end > position) out.push(escapeText(slice(context, position, end)));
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
  const raw = slice(context, url.from, url.to);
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
  return `<a href="${attr(context, safe)}" target="_blank" rel="noopener noreferrer">${shown}</a>${pageMark(safe, label)}`;
}

function renderImage(context: Context, node: SyntaxNode): string {
  const address = destination(context, node);
  const raw = slice(context, node.from, node.to);
  const close = raw.indexOf(']');
  const alt = raw.slice(2, close < 0 ? raw.length : close);
  const safe = safeUrl(address, true);
  if (safe === null) return escapeText(alt);
  if (context.options.externalImages === 'ask' && /^https?:/i.test(safe)) {
    // The address stays out of `src`: a browser would fetch it at once and tell the foreign server.
    return `<button type="button" class="deferred-image" data-image-src="${attr(context, safe)}" data-image-alt="${attr(context, alt)}">${escapeText(alt)}</button>`;
  }
  return `<img src="${attr(context, safe)}" alt="${attr(context, alt)}"/>`;
}

/** A bare "www." address is absolute on the web, never relative to the page. */
function autolinkHref(value: string): string {
  return /^www\./i.test(value) ? `https://${value}` : value;
}

function renderAutolink(context: Context, value: string): string {
  const href = autolinkHref(value);
  const safe = safeUrl(href, false);
  if (safe === null) return escapeText(value);
  return `<a href="${attr(context, safe)}" target="_blank" rel="noopener noreferrer">${escapeText(value)}</a>`;
}

const OPENING_FENCE = /^[ \t]*(?:`{3,}|~{3,})[^\n]*\n?/;
const CLOSING_FENCE = /\n?[ \t]*(?:`{3,}|~{3,})[ \t]*$/;
const INFO_WORD = /^[ \t]*(?:`{3,}|~{3,})[ \t]*([\p{L}\p{N}_#+.-]+)/u;

function renderCode(context: Context, node: SyntaxNode): string {
  const raw = slice(context, node.from, node.to);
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
  const cls = word === '' ? '' : ` class="language-${attr(context, word)}"`;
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

/** In a deck, the lines of one paragraph may be several cards written one after another. */
function renderCardParagraph(rendered: string): string {
  let out = '';
  let pending: string[] = [];
  let split = -1;
  const flush = (): void => {
    if (pending.length === 0) return;
    if (split >= 1) {
      const question = pending.slice(0, split).join('\n');
      const answer = pending.slice(split).join('\n');
      out += `<p class="md-card" dir="auto"><span class="md-card-q">${question}</span><span class="md-card-a">${answer}</span></p>\n`;
    } else {
      out += `<p dir="auto">${pending.join('\n')}</p>\n`;
    }
    pending = [];
    split = -1;
  };
  for (const line of rendered.split('\n')) {
    const separator = line.indexOf(' :: ');
    if (separator > 0) {
      flush();
      out += `<p class="md-card" dir="auto"><span class="md-card-q">${line.slice(0, separator)}</span><span class="md-card-a">${line.slice(separator + 4)}</span></p>\n`;
      continue;
    }
    CLOZE.lastIndex = 0;
    if (CLOZE.test(line)) {
      flush();
      out += `<p class="md-card md-card-cloze" dir="auto">${line.replace(CLOZE, '<mark class="md-cloze">$1</mark>')}</p>\n`;
      continue;
    }
    if (line.trim() === '?' && pending.length > 0 && split < 0) {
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
    out.push(escapeText(slice(context, cursor.from, cursor.to)));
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
      return `<code>${escapeText(slice(context, node.from, node.to).replace(/^`+|`+$/g, ''))}</code>`;
    case 'Link':
      return renderLink(context, node, depth);
    case 'Image':
      return renderImage(context, node);
    case 'Table':
      return renderTable(context, node, depth);
    case 'Autolink':
      return renderAutolink(context, slice(context, node.from, node.to).replace(/^</, '').replace(/>$/, ''));
    case 'Escape':
      return escapeText(slice(context, node.from + 1, node.to));
    case 'Entity':
      return slice(context, node.from, node.to);
    case 'URL':
      // Inside a link, image or autolink the address is used there; here it is a bare address.
      return renderAutolink(context, slice(context, node.from, node.to));
    case 'TaskMarker': {
      const done = /[xX]/.test(slice(context, node.from, node.to));
      const line = lineAt(context.lineStarts, node.from);
      return `<input class="md-task-checkbox" type="checkbox" data-task-line="${line}" aria-label="${done ? DONE_LABEL : TODO_LABEL}"${done ? ' checked' : ''}/>`;
    }
    default:
      // Raw HTML and anything unknown is shown as its text, never passed through.
      return node.firstChild ? content(context, node, depth) : escapeText(slice(context, node.from, node.to));
  }
}

function renderWikiLink(target: string, label: string, options: MarkdownRenderOptions): string {
  const shown = escapeText(label);
  if (!options.wikiHref) {
    return `<a class="wiki-link" role="link" tabindex="0" data-wiki-target="${escapeAttribute(target)}">${shown}</a>`;
  }
  const href = options.wikiHref(target);
  if (href === null || href === undefined) return `<span class="wiki-link-plain">${shown}</span>`;
  return `<a class="wiki-link" href="${escapeAttribute(href)}" rel="noopener noreferrer">${shown}</a>`;
}


function render(source: string, options: MarkdownRenderOptions): string {
  const { text, links, sources } = tokenizeWikiLinks(options.cards ? stripCardStates(source) : source);
  const rendered = links.map((link) => renderWikiLink(link.target, linkLabel(link), options));
  const context: Context = { text, options, lineStarts: lineStarts(text), heading: 0, sources };
  const out: string[] = [];
  emitNode(context, markdownParser.parse(text).cursor(), 0, out);
  let html = out.join('').trim();
  // After escaping, so a finished link is not escaped twice.
  if (links.length > 0) html = html.replace(WIKI_TOKEN, (whole, n: string) => rendered[Number(n)] ?? whole);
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
