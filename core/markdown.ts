// Markdown source to an HTML fragment, with no document object model, so that the reading view,
// canvas cards and published pages (rendered before upload) all draw the same thing.
import type { SyntaxNode, Tree, TreeCursor } from '@lezer/common';
import { stripCardStates } from './cardTails';
import { escapeAttribute, escapeText } from './htmlEscape';
import { linkLabel } from './links';
import { parseMarkdown, sourceSlice, tokenizeWikiLinks, tokensBefore, type TokenizedText } from './markdownDialect';
import { safeUrl, zoteroPage } from './safeUrl';
import { parseHeadings } from './outline';
import { lineAt, lineStarts } from './lines';
import { renderCardParagraph } from './markdownCards';
import { codeBlockLines } from './markdownCode';
import { decodeMarkdownText, decodeReference, encodeAddress, normalizeLabel } from './markdownText';

export { safeUrl, zoteroPage } from './safeUrl';
export { MARKDOWN_DIALECT } from './markdownDialect';

export const HEADING_ANCHOR = 'h-';

export interface MarkdownRenderOptions {
  /** Outside the application a wiki link needs an address; null: not published, plain text. */
  wikiHref?: (target: string) => string | null | undefined;
  externalImages?: 'load' | 'ask';
  cards?: boolean;
  /**
   * What a task checkbox offers to do, spoken by screen readers: the caller's texts in the reader's
   * language (the core holds no interface texts). Without them a checkbox carries no label.
   */
  taskLabels?: TaskCheckboxLabels;
}

export interface TaskCheckboxLabels {
  /** On an open task: checking it marks it done. */
  markDone: string;
  /** On a done task. */
  markNotDone: string;
}

// Deeper trees degrade to their escaped text rather than exhausting the stack.
const MAX_DEPTH = 400;


interface Context {
  /** The parsed text: the note with each wiki link replaced by a token. */
  text: string;
  tokenized: TokenizedText;
  /** The finished element of each wiki link, by token. */
  links: string[];
  options: MarkdownRenderOptions;
  lineStarts: number[] | null;
  heading: number;
  tree: Tree;
  /** The token after the last one emitted as text. */
  nextToken: number;
  /** Reference definitions by normalised label, once a reference link asks for them. */
  references: Map<string, Target> | null;
}

/** A range of the note as it was written: code and attribute values show a wiki link's own text. */
function source(context: Context, from: number, to: number): string {
  return sourceSlice(context.tokenized, from, to);
}

/** A range of the note as escaped text, each wiki link as its element. */
function text(context: Context, from: number, to: number): string {
  const { at } = context.tokenized;
  if (at.length === 0) return escapeText(context.text.slice(from, to));
  let token = firstTokenFrom(context, from);
  if (token >= at.length || at[token]! >= to) return escapeText(context.text.slice(from, to));
  let out = '';
  let position = from;
  for (; token < at.length && at[token]! < to; token++) {
    out += escapeText(context.text.slice(position, at[token])) + context.links[token];
    position = at[token]! + 1;
  }
  context.nextToken = token;
  return out + escapeText(context.text.slice(position, to));
}

/**
 * The first token at or after `from`. Text is mostly emitted in order, so the token after the last
 * one emitted is tried before a search.
 */
function firstTokenFrom(context: Context, from: number): number {
  const { at } = context.tokenized;
  const hint = context.nextToken;
  if (hint <= at.length && (hint === 0 || at[hint - 1]! < from) && (hint === at.length || at[hint]! >= from)) return hint;
  return tokensBefore(context.tokenized, from);
}

/** Whether a stretch of the text is only spaces, tabs and line feeds. */
function isBlank(context: Context, from: number, to: number): boolean {
  const { text } = context;
  for (let i = from; i < to; i++) {
    const code = text.charCodeAt(i);
    if (code !== 32 && code !== 10 && code !== 9 && code !== 13) return false;
  }
  return true;
}

/**
 * Renders the children of the cursor's node that lie in [from, to) into `out`, with the text
 * between them escaped. A cursor, not node objects, because a long note has hundreds of thousands
 * of nodes; the cursor is back on the same node afterwards.
 */
function emitRange(context: Context, cursor: TreeCursor, from: number, to: number, depth: number, out: string[]): void {
  let position = from;
  const blocks = cursor.name === 'Blockquote';
  if (cursor.firstChild()) {
    do {
      if (cursor.to <= from) continue;
      if (cursor.from >= to) break;
      if (cursor.from > position) gap(context, position, cursor.from, blocks, out);
      emitNode(context, cursor, depth + 1, out);
      position = cursor.to;
    } while (cursor.nextSibling());
    cursor.parent();
  }
  if (to > position) gap(context, position, to, blocks, out);
}

/** Text between children; between the blocks of a quote or list item, white space is only layout. */
function gap(context: Context, from: number, to: number, blocks: boolean, out: string[]): void {
  if (blocks && isBlank(context, from, to)) return;
  out.push(text(context, from, to));
}

function emitContent(context: Context, cursor: TreeCursor, depth: number, out: string[]): void {
  emitRange(context, cursor, cursor.from, cursor.to, depth, out);
}

function content(context: Context, node: SyntaxNode, depth: number, from = node.from, to = node.to): string {
  const out: string[] = [];
  emitRange(context, node.cursor(), from, to, depth, out);
  return out.join('');
}

/** What a node says as plain text (an image's alternative text): marks and addresses left out. */
function plainText(context: Context, node: SyntaxNode, from: number, to: number): string {
  let out = '';
  let position = from;
  const gap = (end: number): void => {
    if (end > position) out += plainGap(context, position, end);
  };
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.to <= from) continue;
    if (child.from >= to) break;
    gap(child.from);
    position = child.to;
    const name = child.name;
    if (name === 'Escape') out += context.text.slice(child.from + 1, child.to);
    else if (name === 'Entity') out += decodeReference(context.text.slice(child.from, child.to));
    else if (name === 'InlineCode') out += codeSpan(context, child);
    else if (name === 'Link' || name === 'Image') {
      const label = labelRange(child);
      out += label ? plainText(context, child, label[0], label[1]) : source(context, child.from, child.to);
    } else if (name === 'HardBreak') out += '\n';
    else if (!name.endsWith('Mark') && name !== 'URL' && name !== 'LinkTitle' && name !== 'LinkLabel') out += plainText(context, child, child.from, child.to);
  }
  gap(to);
  return out;
}

/** Plain text of a stretch without nodes: a wiki link there reads as its label. */
function plainGap(context: Context, from: number, to: number): string {
  const { at } = context.tokenized;
  if (at.length === 0) return context.text.slice(from, to);
  let out = '';
  let position = from;
  for (let token = tokensBefore(context.tokenized, from); token < at.length && at[token]! < to; token++) {
    out += context.text.slice(position, at[token]) + linkLabel(context.tokenized.links[token]!);
    position = at[token]! + 1;
  }
  return out + context.text.slice(position, to);
}

/** The label of a link or image: between its opening mark and the first "]" mark. */
function labelRange(node: SyntaxNode): [number, number] | null {
  const open = node.firstChild;
  if (!open || open.name !== 'LinkMark') return null;
  for (let child = open.nextSibling; child; child = child.nextSibling) {
    if (child.name === 'LinkMark' && child.to - child.from === 1) return [open.to, child.from];
  }
  return null;
}

interface Target {
  /** The decoded address, before any check. */
  address: string;
  title: string | null;
}

/** The address and title of a link or image: its own, or its reference's; null when unresolved. */
function linkTarget(context: Context, node: SyntaxNode, label: [number, number]): Target | null {
  let inline = false;
  let url: SyntaxNode | null = null;
  let title: SyntaxNode | null = null;
  let reference: SyntaxNode | null = null;
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.name === 'LinkMark' && context.text.charCodeAt(child.from) === 40 /* ( */) inline = true;
    else if (child.name === 'URL') url = child;
    else if (child.name === 'LinkTitle') title = child;
    else if (child.name === 'LinkLabel') reference = child;
  }
  if (inline) {
    return { address: url ? destinationText(context, url) : '', title: title ? titleText(context, title) : null };
  }
  const written = reference && reference.to - reference.from > 2 ? source(context, reference.from + 1, reference.to - 1) : source(context, label[0], label[1]);
  return references(context).get(normalizeLabel(written)) ?? null;
}

/** An address as written, without its angle brackets, escapes and references decoded. */
function destinationText(context: Context, url: SyntaxNode): string {
  const raw = source(context, url.from, url.to);
  return decodeMarkdownText(raw.startsWith('<') && raw.endsWith('>') && raw.length >= 2 ? raw.slice(1, -1) : raw);
}

function titleText(context: Context, title: SyntaxNode): string {
  return decodeMarkdownText(source(context, title.from + 1, title.to - 1));
}

/** The note's reference definitions (the first of a label wins), found once, when first needed. */
function references(context: Context): Map<string, Target> {
  if (context.references) return context.references;
  const found = new Map<string, Target>();
  context.references = found;
  if (!context.text.includes(']:')) return found;
  const visit = (node: SyntaxNode): void => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.name === 'LinkReference') {
        const label = childNamed(child, 'LinkLabel');
        const url = childNamed(child, 'URL');
        const title = childNamed(child, 'LinkTitle');
        if (!label) continue;
        const key = normalizeLabel(source(context, label.from + 1, label.to - 1));
        if (key !== '' && !found.has(key)) found.set(key, { address: url ? destinationText(context, url) : '', title: title ? titleText(context, title) : null });
      } else if (CONTAINERS.has(child.name)) visit(child);
    }
  };
  visit(context.tree.topNode);
  return found;
}

const CONTAINERS: ReadonlySet<string> = new Set(['Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

function childNamed(node: SyntaxNode, name: string): SyntaxNode | null {
  for (let child = node.firstChild; child; child = child.nextSibling) if (child.name === name) return child;
  return null;
}

function pageMark(address: string, label: string): string {
  const page = zoteroPage(address);
  return page !== null && !label.includes(page) ? ` <span class="md-page">p. ${escapeText(page)}</span>` : '';
}

function titleAttribute(title: string | null): string {
  return title === null ? '' : ` title="${escapeAttribute(title)}"`;
}

/** Text that forms no link or image is shown exactly as written, brackets included. */
function unresolved(context: Context, node: SyntaxNode, label: [number, number], depth: number): string {
  return text(context, node.from, label[0]) + content(context, node, depth, label[0], label[1]) + text(context, label[1], node.to);
}

function renderLink(context: Context, node: SyntaxNode, depth: number): string {
  const label = labelRange(node);
  if (!label) return text(context, node.from, node.to);
  const target = linkTarget(context, node, label);
  if (!target) return unresolved(context, node, label, depth);
  const inner = content(context, node, depth, label[0], label[1]);
  const shown = inner === '' ? escapeText(target.address) : inner;
  const safe = safeUrl(target.address, false);
  if (safe === null) return shown;
  const href = encodeAddress(safe);
  return `<a href="${escapeAttribute(href)}"${titleAttribute(target.title)} target="_blank" rel="noopener noreferrer">${shown}</a>${pageMark(safe, inner)}`;
}

/**
 * Whether an allowed image address reaches another host: a web scheme, or a network-path address
 * ("//host/p.png", which a browser also reads with backslashes) that takes the page's scheme.
 */
function isExternal(address: string): boolean {
  return /^(?:https?:|[\\/]{2})/i.test(address);
}

function renderImage(context: Context, node: SyntaxNode, depth: number): string {
  const label = labelRange(node);
  if (!label) return text(context, node.from, node.to);
  const target = linkTarget(context, node, label);
  if (!target) return unresolved(context, node, label, depth);
  const alt = plainText(context, node, label[0], label[1]);
  const safe = safeUrl(target.address, true);
  if (safe === null) return escapeText(alt);
  const src = encodeAddress(safe);
  if (context.options.externalImages === 'ask' && isExternal(src)) {
    // The address stays out of `src`: a browser would fetch it at once and tell the foreign server.
    return `<button type="button" class="deferred-image" data-image-src="${escapeAttribute(src)}" data-image-alt="${escapeAttribute(alt)}"${titleAttribute(target.title)}>${escapeText(alt)}</button>`;
  }
  return `<img src="${escapeAttribute(src)}" alt="${escapeAttribute(alt)}"${titleAttribute(target.title)}/>`;
}

/** A bare "www." address is absolute on the web, never relative to the page; an e-mail address is mail. */
function autolinkHref(value: string): string {
  if (/^www\./i.test(value)) return `https://${value}`;
  if (!/^[a-z][a-z0-9+.-]*:/i.test(value) && value.includes('@')) return `mailto:${value}`;
  return value;
}

function renderAutolink(context: Context, value: string): string {
  const safe = safeUrl(autolinkHref(value), false);
  if (safe === null) return escapeText(value);
  return `<a href="${escapeAttribute(encodeAddress(safe))}" target="_blank" rel="noopener noreferrer">${escapeText(value)}</a>`;
}

const INFO_WORD = /^([\p{L}\p{N}_#+.-]+)/u;

function renderCode(context: Context, node: SyntaxNode): string {
  let word = '';
  if (node.name === 'FencedCode') {
    const info = childNamed(node, 'CodeInfo');
    if (info) word = (INFO_WORD.exec(decodeMarkdownText(source(context, info.from, info.to)))?.[1] ?? '').toLowerCase();
  }
  // Code is literal: a wiki link in it is the text that was written.
  const body = codeBlockLines(context.text, node)
    .map((line) => (line.spaces > 0 ? ' '.repeat(line.spaces) : '') + source(context, line.from, line.to))
    .join('\n');
  const cls = word === '' ? '' : ` class="language-${escapeAttribute(word)}"`;
  return `<pre><code${cls}>${escapeText(body)}</code></pre>\n`;
}

/** A code span: line breaks are spaces, and one space on each side is padding when both are there. */
function codeSpan(context: Context, node: SyntaxNode): string {
  const open = node.firstChild;
  const close = node.lastChild;
  if (!open || !close || open === close) return source(context, node.from, node.to);
  let raw = '';
  let position = open.to;
  // Quote marks of continuation lines belong to the container, not to the code.
  for (let child = open.nextSibling; child && child !== close; child = child.nextSibling) {
    raw += source(context, position, child.from);
    position = child.to;
  }
  raw += source(context, position, close.from);
  if (raw.includes('\n')) raw = raw.replace(/\n[ \t]*/g, ' ');
  return raw.length >= 2 && raw.startsWith(' ') && raw.endsWith(' ') && raw.trim() !== '' ? raw.slice(1, -1) : raw;
}

/** A table's cells are the stretches between its pipes, so an empty cell is still a cell. */
function rowCells(context: Context, row: SyntaxNode, depth: number): string[] {
  const cells: string[] = [];
  let cell: SyntaxNode | null = null;
  let opened = false;
  for (let child = row.firstChild; child; child = child.nextSibling) {
    if (child.name === 'TableDelimiter') {
      // A pipe at the row's start opens the row, not a cell.
      if (opened || child.from > row.from) cells.push(cell ? content(context, cell, depth + 1).trim() : '');
      opened = true;
      cell = null;
    } else if (child.name === 'TableCell') cell = child;
  }
  // Whatever follows the last pipe is a cell; a pipe at the row's end closes the row.
  if (cell) cells.push(content(context, cell, depth + 1).trim());
  return cells;
}

/** Every row has the header's number of cells: missing ones are empty, extra ones dropped. */
function rowHtml(cells: readonly string[], columns: number, tag: string): string {
  let out = '';
  for (let i = 0; i < columns; i++) out += `<${tag} dir="auto">${cells[i] ?? ''}</${tag}>`;
  return `<tr>${out}</tr>`;
}

function renderTable(context: Context, node: SyntaxNode, depth: number): string {
  let head = '';
  let body = '';
  let columns = 0;
  for (let row = node.firstChild; row; row = row.nextSibling) {
    if (row.name === 'TableHeader') {
      const cells = rowCells(context, row, depth);
      columns = cells.length;
      head += rowHtml(cells, columns, 'th');
    } else if (row.name === 'TableRow') body += rowHtml(rowCells(context, row, depth), columns, 'td');
  }
  return `<div class="md-table-wrap"><table><thead>${head}</thead>${body === '' ? '' : `<tbody>${body}</tbody>`}</table></div>\n`;
}

/** Whether a stretch between two blocks holds a blank line (quote marks are no content). */
function blankBetween(context: Context, from: number, to: number): boolean {
  const { text } = context;
  let lineIsBlank = false;
  for (let i = from; i < to; i++) {
    const code = text.charCodeAt(i);
    if (code === 10) {
      if (lineIsBlank) return true;
      lineIsBlank = true;
    } else if (code !== 32 && code !== 9 && code !== 13 && code !== 62 /* > */) lineIsBlank = false;
  }
  return false;
}

/**
 * Marks of the quotes around a list sit among an item's children on its continuation lines; they
 * are the containers' layout, not blocks of the item.
 */
function isBlock(node: SyntaxNode): boolean {
  return node.name !== 'ListMark' && node.name !== 'QuoteMark';
}

/** Where an item's last block ends: the quote marks of trailing blank lines are not content. */
function contentEnd(item: SyntaxNode): number {
  for (let child = item.lastChild; child; child = child.prevSibling) if (isBlock(child)) return child.to;
  return item.from;
}

/** A list is tight when no blank line separates its items or the blocks inside one item. */
function isTight(context: Context, list: SyntaxNode): boolean {
  let previous = -1;
  for (let item = list.firstChild; item; item = item.nextSibling) {
    if (item.name !== 'ListItem') continue;
    if (previous >= 0 && blankBetween(context, previous, item.from)) return false;
    previous = contentEnd(item);
    let blockEnd = -1;
    for (let child = item.firstChild; child; child = child.nextSibling) {
      if (!isBlock(child)) continue;
      if (blockEnd >= 0 && blankBetween(context, blockEnd, child.from)) return false;
      blockEnd = child.to;
    }
  }
  return true;
}

function emitList(context: Context, cursor: TreeCursor, depth: number, out: string[], tag: string): void {
  const tight = isTight(context, cursor.node);
  out.push(`<${tag}>`);
  if (cursor.firstChild()) {
    do {
      if (cursor.name === 'ListItem') emitListItem(context, cursor, tight, depth + 1, out);
    } while (cursor.nextSibling());
    cursor.parent();
  }
  out.push(`</${tag}>\n`);
}

function emitListItem(context: Context, cursor: TreeCursor, tight: boolean, depth: number, out: string[]): void {
  out.push('<li dir="auto">');
  let position = cursor.from;
  const end = cursor.to;
  if (cursor.firstChild()) {
    do {
      if (cursor.from > position) gap(context, position, cursor.from, true, out);
      const name = cursor.name;
      // In a tight list a paragraph is only its text; a task line is drawn bare unless the list is loose.
      if (name === 'Paragraph' && tight && !context.options.cards) emitContent(context, cursor, depth + 1, out);
      else if (name === 'Task' && !tight) wrap(context, cursor, depth + 1, out, '<p dir="auto">', '</p>\n');
      else emitNode(context, cursor, depth + 1, out);
      position = cursor.to;
    } while (cursor.nextSibling());
    cursor.parent();
  }
  if (end > position) gap(context, position, end, true, out);
  out.push('</li>\n');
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
    case 'BulletList':
      emitList(context, cursor, depth, out, 'ul');
      return;
    case 'OrderedList':
      emitList(context, cursor, depth, out, 'ol');
      return;
    case 'ATXHeading1':
    case 'ATXHeading2':
    case 'ATXHeading3':
    case 'ATXHeading4':
    case 'ATXHeading5':
    case 'ATXHeading6':
    case 'SetextHeading1':
    case 'SetextHeading2': {
      const level = cursor.name.charAt(cursor.name.length - 1);
      const index = context.heading++;
      const inner: string[] = [];
      emitContent(context, cursor, depth, inner);
      out.push(`<h${level} id="${HEADING_ANCHOR}${index}" data-h="${index}" dir="auto">${inner.join('').trim()}</h${level}>\n`);
      return;
    }
    case 'HorizontalRule':
      out.push('<hr/>\n');
      return;
    case 'HardBreak':
      out.push('<br/>\n');
      return;
    case 'Escape':
      out.push(text(context, cursor.from + 1, cursor.to));
      return;
    case 'Entity':
      out.push(escapeText(decodeReference(context.text.slice(cursor.from, cursor.to))));
      return;
    case 'URL':
      // Inside a link, image or autolink the address is used there; here it is a bare address.
      out.push(renderAutolink(context, source(context, cursor.from, cursor.to)));
      return;
    case 'TaskMarker': {
      const done = /[xX]/.test(context.text.slice(cursor.from, cursor.to));
      const line = lineAt(lineStartsOf(context), cursor.from);
      const labels = context.options.taskLabels;
      const label = labels ? ` aria-label="${escapeAttribute(done ? labels.markNotDone : labels.markDone)}"` : '';
      out.push(`<input class="md-task-checkbox" type="checkbox" data-task-line="${line}"${label}${done ? ' checked' : ''}/>`);
      return;
    }
    case 'HeaderMark':
    case 'EmphasisMark':
    case 'StrikethroughMark':
    case 'CodeMark':
    case 'LinkMark':
    case 'QuoteMark':
    case 'ListMark':
    case 'LinkReference':
      return;
    default: {
      const element = ELEMENTS[cursor.name];
      if (element) wrap(context, cursor, depth, out, element[0], element[1]);
      else out.push(renderNode(context, cursor.node, depth));
    }
  }
}

/** Line numbers are needed only for checkboxes; most notes have none. */
function lineStartsOf(context: Context): number[] {
  context.lineStarts ??= lineStarts(context.text);
  return context.lineStarts;
}

// Nodes that become one element around their rendered content.
const ELEMENTS: Readonly<Record<string, readonly [string, string]>> = {
  Blockquote: ['<blockquote dir="auto">', '</blockquote>\n'],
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
    case 'FencedCode':
    case 'CodeBlock':
      return renderCode(context, node);
    case 'InlineCode':
      return `<code>${escapeText(codeSpan(context, node))}</code>`;
    case 'Link':
      return renderLink(context, node, depth);
    case 'Image':
      return renderImage(context, node, depth);
    case 'Table':
      return renderTable(context, node, depth);
    case 'Autolink': {
      const url = childNamed(node, 'URL');
      return url ? renderAutolink(context, source(context, url.from, url.to)) : text(context, node.from, node.to);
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
  const tree = parseMarkdown(text);
  const context: Context = { text, tokenized, links, options, lineStarts: null, heading: 0, tree, references: null, nextToken: 0 };
  const out: string[] = [];
  emitNode(context, tree.cursor(), 0, out);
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
