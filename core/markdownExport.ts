// The human-readable copy of a space: every note as a Markdown file with a small frontmatter, the
// task tree as nested checklists, the projects as a list, the canvases as JSON, and a manifest with
// the exact records. Pure: the caller collects the data and writes the files. The headings and words
// inside tasks.md and projects.md are fixed text of the format, not interface messages.
import type { NoteMeta, Project, Task } from './model';
import { serializeFrontmatter } from './frontmatter';

export interface ExportNote {
  meta: NoteMeta;
  body: string;
}

/** A canvas as exported: its fields with its nodes and edges. */
export type ExportCanvas = Readonly<Record<string, unknown>>;

export interface WorkspaceExportData {
  notes: readonly ExportNote[];
  tasks: readonly Task[];
  projects: readonly Project[];
  canvases: readonly ExportCanvas[];
}

export interface TextExportFile {
  path: string;
  content: string;
}

export const MARKDOWN_EXPORT_FORMAT = 'zeku-markdown-export';
export const MARKDOWN_EXPORT_VERSION = 1;

const EMPTY_LINE = '_Пусто._';

function pad(value: number, width = 2): string {
  return String(value).padStart(width, '0');
}

/** A note's file stamp: its creation time in UTC, year to second, or its cleaned identifier. */
export function noteStamp(note: Pick<NoteMeta, 'id' | 'created'>): string {
  const ms = typeof note.created === 'string' ? Date.parse(note.created) : Number.NaN;
  if (Number.isNaN(ms)) return String(note.id).replace(/[^A-Za-z0-9_-]/g, '_');
  const at = new Date(ms);
  return `${pad(at.getUTCFullYear(), 4)}${pad(at.getUTCMonth() + 1)}${pad(at.getUTCDate())}${pad(at.getUTCHours())}${pad(at.getUTCMinutes())}${pad(at.getUTCSeconds())}`;
}

function noteFolder(meta: NoteMeta): string {
  if (meta.deletedAt !== undefined) return 'notes/trash';
  if (meta.archived === true) return 'notes/archive';
  return 'notes/active';
}

function noteFile(note: ExportNote): string {
  const { meta } = note;
  const head = serializeFrontmatter([
    ['id', meta.id],
    ['created', meta.created],
    ['updated', meta.updated],
    ['tags', meta.tags],
    ['pinned', meta.pinned],
    ['archived', meta.archived],
    ['deletedAt', meta.deletedAt],
  ]);
  return head + note.body;
}

const fold = (text: string) => text.replace(/\s+/g, ' ').trim();

type Section = 'active' | 'archive' | 'trash';

const SECTIONS: readonly (readonly [Section, string])[] = [
  ['active', 'Активные'],
  ['archive', 'Архив'],
  ['trash', 'Корзина'],
];

function sectionOf(task: Task): Section {
  if (task.deletedAt !== undefined) return 'trash';
  if (task.archivedAt !== undefined) return 'archive';
  return 'active';
}

function byOrder(a: { order: number; id: string }, b: { order: number; id: string }): number {
  return a.order - b.order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

function taskLine(task: Task, depth: number, projects: ReadonlyMap<string, Project>): string {
  const details: string[] = [];
  if (task.due) details.push(`срок ${task.due}`);
  if (task.projectId !== undefined) details.push(projects.get(task.projectId)?.name ?? 'неизвестный проект');
  if (task.kind === 'cycle' && task.cycle) details.push(`цикл: ${task.cycle.label} × ${task.cycle.count}`);
  const box = task.status === 'done' ? '[x]' : '[ ]';
  const title = fold(task.title) || 'Без названия';
  return `${'  '.repeat(depth)}- ${box} ${title}${details.length > 0 ? ` — ${details.join(' · ')}` : ''}`;
}

/** The task tree as nested checklists, in the sections active, archive and trash. */
export function tasksMarkdown(tasks: readonly Task[], projects: readonly Project[]): string {
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const projectById = new Map(projects.map((project) => [project.id, project]));
  const children = new Map<string, Task[]>();
  for (const task of tasks) {
    if (task.parentId === undefined) continue;
    const list = children.get(task.parentId) ?? [];
    list.push(task);
    children.set(task.parentId, list);
  }
  for (const list of children.values()) list.sort(byOrder);
  const lines = ['# Задачи', ''];
  for (const [section, heading] of SECTIONS) {
    lines.push(`## ${heading}`, '');
    // A parent that is missing or lies in another section leaves the task a root of its own section.
    const roots = tasks
      .filter((task) => sectionOf(task) === section)
      .filter((task) => {
        const parent = task.parentId === undefined ? undefined : byId.get(task.parentId);
        return parent === undefined || sectionOf(parent) !== section;
      })
      .sort(byOrder);
    if (roots.length === 0) {
      lines.push(EMPTY_LINE, '');
      continue;
    }
    const written = new Set<string>();
    const branch = (task: Task, depth: number) => {
      // A parent cycle that a merge has not yet repaired must not recurse for ever.
      if (written.has(task.id)) return;
      written.add(task.id);
      lines.push(taskLine(task, depth, projectById));
      for (const child of children.get(task.id) ?? []) if (sectionOf(child) === section) branch(child, depth + 1);
    };
    for (const root of roots) {
      branch(root, 0);
      lines.push('');
    }
  }
  return lines.join('\n');
}

/** Every project, active, archived and trashed alike, one line each. */
export function projectsMarkdown(projects: readonly Project[]): string {
  if (projects.length === 0) return `# Проекты\n${EMPTY_LINE}\n`;
  const lines = [...projects].sort(byOrder).map((project) => `- ${fold(project.name)}${project.color ? ` — ${project.color}` : ''}`);
  return `# Проекты\n\n${lines.join('\n')}\n`;
}

const json = (value: unknown) => `${JSON.stringify(value, null, 2)}\n`;

/** The files of the export: the notes in input order, then tasks.md, projects.md, canvases.json, manifest.json. */
export function buildMarkdownExport(data: WorkspaceExportData, now: Date = new Date()): TextExportFile[] {
  const files: TextExportFile[] = [];
  const taken = new Map<string, number>();
  const notePaths: Record<string, string> = {};
  for (const note of data.notes) {
    const base = `${noteFolder(note.meta)}/${noteStamp(note.meta)}`;
    const count = (taken.get(base) ?? 0) + 1;
    taken.set(base, count);
    const path = count === 1 ? `${base}.md` : `${base}-${count}.md`;
    notePaths[note.meta.id] = path;
    files.push({ path, content: noteFile(note) });
  }
  files.push({ path: 'tasks.md', content: tasksMarkdown(data.tasks, data.projects) });
  files.push({ path: 'projects.md', content: projectsMarkdown(data.projects) });
  files.push({ path: 'canvases.json', content: json(data.canvases) });
  files.push({
    path: 'manifest.json',
    content: json({
      format: MARKDOWN_EXPORT_FORMAT,
      version: MARKDOWN_EXPORT_VERSION,
      exportedAt: now.toISOString(),
      notePaths,
      notes: data.notes.map((note) => note.meta),
      tasks: data.tasks,
      projects: data.projects,
      canvases: data.canvases,
    }),
  });
  return files;
}

/**
 * The export's container folder: the space's name made safe on the common desktop and mobile file
 * systems, then " — " and the local date and time.
 */
export function markdownExportFolderName(spaceName: string, time: Date): string {
  const clean =
    spaceName
      // Characters refused by some file system, control characters included, become one space.
      .replace(/[\\/:*?"<>|\u0000-\u001f\u007f]+/g, ' ')
      .replace(/\s+/g, ' ')
      .trim()
      .replace(/[. ]+$/, '') || 'Zeku';
  const date = `${pad(time.getFullYear(), 4)}-${pad(time.getMonth() + 1)}-${pad(time.getDate())}`;
  const clock = `${pad(time.getHours())}-${pad(time.getMinutes())}-${pad(time.getSeconds())}`;
  return `${clean} — ${date} ${clock}`;
}
