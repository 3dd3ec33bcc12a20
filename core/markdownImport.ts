// One Markdown file of an imported folder made ready to become a note: its body without the
// frontmatter, a title, and tags from the frontmatter followed by the file's folder as one tag. An
// import always creates new notes: identifiers, dates and flags in the frontmatter are not carried.
import { parseNote } from './tags';

export interface PreparedMarkdownNote {
  body: string;
  title: string;
  tags: string[];
}

/**
 * The empty line that conventionally follows a frontmatter block (the export writes one) separates
 * it from the text and is not part of the body; without this a note exported and imported again
 * would gain an empty first line each time.
 */
function withoutSeparatorLine(body: string, hadFrontmatter: boolean): string {
  if (!hadFrontmatter) return body;
  if (body.startsWith('\r\n')) return body.slice(2);
  if (body.startsWith('\n')) return body.slice(1);
  return body;
}

export function prepareMarkdownImportFile(path: string, content: string): PreparedMarkdownNote {
  const parsed = parseNote(content);
  const body = withoutSeparatorLine(parsed.body, parsed.body !== content);
  const segments = path.split('/');
  const fileName = segments.pop() ?? '';
  const folder = segments.join('/').trim();
  const title = parsed.title || fileName.replace(/\.md$/i, '');
  const tags: string[] = [];
  for (const tag of folder === '' ? parsed.tags : [...parsed.tags, folder]) if (!tags.includes(tag)) tags.push(tag);
  return { body, title, tags };
}
