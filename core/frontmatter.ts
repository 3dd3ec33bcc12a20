export type FrontmatterValue = string | string[];
export type Frontmatter = Record<string, FrontmatterValue>;

export interface SplitNote {
  frontmatter: Frontmatter;
  body: string;
}

const LIST_ITEM = /^\s*-\s+(.*)$/;
const ENTRY = /^([\w-]+):\s*(.*)$/;

/** Removes one leading and one trailing quote character, independently of each other. */
function unquote(text: string): string {
  let out = text;
  if (out.startsWith('"') || out.startsWith("'")) out = out.slice(1);
  if (out.endsWith('"') || out.endsWith("'")) out = out.slice(0, -1);
  return out;
}

function parseHead(head: string): Frontmatter {
  // Object.create(null): a key such as __proto__ is an entry like any other.
  const entries = Object.create(null) as Frontmatter;
  let listKey: string | null = null;
  for (const rawLine of head.split('\n')) {
    // Files written on Windows end lines with CR LF; the CR is not part of the value.
    const line = rawLine.endsWith('\r') ? rawLine.slice(0, -1) : rawLine;
    const item = listKey === null ? null : LIST_ITEM.exec(line);
    if (item && listKey !== null) {
      (entries[listKey] as string[]).push(unquote(item[1] ?? ''));
      continue;
    }
    const entry = ENTRY.exec(line);
    if (!entry) continue;
    const key = entry[1] ?? '';
    const value = (entry[2] ?? '').trim();
    if (value === '') {
      entries[key] = [];
      listKey = key;
    } else if (value.startsWith('[') && value.endsWith(']')) {
      entries[key] = value
        .slice(1, -1)
        .split(',')
        .map((piece) => unquote(piece.trim()))
        .filter((piece) => piece !== '');
      listKey = null;
    } else {
      entries[key] = unquote(value);
      listKey = null;
    }
  }
  return entries;
}

/** Splits the block of `key: value` lines at the top of a Markdown source from its body. */
export function splitFrontmatter(source: string): SplitNote {
  const none = (): SplitNote => ({ frontmatter: {}, body: source });
  if (!source.startsWith('---')) return none();
  const close = source.indexOf('\n---', 3);
  if (close < 0) return none();
  const head = source.slice(source.indexOf('\n') + 1, close);
  let body = source.slice(close + 4);
  if (body.startsWith('\r\n')) body = body.slice(2);
  else if (body.startsWith('\n')) body = body.slice(1);
  return { frontmatter: { ...parseHead(head) }, body };
}

export type FrontmatterEntries = Readonly<Record<string, unknown>> | Iterable<readonly [string, unknown]>;

function entriesOf(entries: FrontmatterEntries): Iterable<readonly [string, unknown]> {
  return Symbol.iterator in entries
    ? (entries as Iterable<readonly [string, unknown]>)
    : Object.entries(entries as Record<string, unknown>);
}

/** Writes entries back as a frontmatter block; values are written as they are, unquoted. */
export function serializeFrontmatter(entries: FrontmatterEntries): string {
  const lines: string[] = [];
  for (const [key, value] of entriesOf(entries)) {
    if (value === undefined || value === null) continue;
    if (Array.isArray(value)) {
      if (value.length === 0) continue;
      lines.push(`${key}: [${value.map(String).join(', ')}]`);
    } else {
      lines.push(`${key}: ${String(value)}`);
    }
  }
  return lines.length === 0 ? '' : `---\n${lines.join('\n')}\n---\n\n`;
}
