// The archive and trash shelves as rows: shelved branches grouped under their projects (shelved
// ones as entries of their own, live ones as faded references), searched in place.
import type { Id } from '../../../core/ids';
import type { Project, Task } from '../../../core/model';
import { childIndex, type ChildIndex } from '../../../core/taskIndex';

export type ShelfKind = 'archive' | 'trash';

export type ShelfRow =
  | { kind: 'project'; key: string; project: Project; shelved: boolean; open: boolean; hasTasks: boolean }
  | { kind: 'label'; key: string }
  | { kind: 'task'; key: string; task: Task; depth: number; first: boolean; hasChildren: boolean; open: boolean; dimmed: boolean };

export interface ShelfInput {
  kind: ShelfKind;
  /** The roots of shelved branches (`archiveRoots` or `trashRoots`). */
  roots: readonly Task[];
  tasks: readonly Task[];
  projects: readonly Project[];
  query: string;
  open: ReadonlySet<string>;
}

const shelvedAt = (kind: ShelfKind, record: { archivedAt?: string; deletedAt?: string }) => (kind === 'archive' ? record.archivedAt : record.deletedAt);
const isShelvedProject = (kind: ShelfKind, project: Project) =>
  kind === 'archive' ? project.archivedAt !== undefined && project.deletedAt === undefined : project.deletedAt !== undefined;

export interface ShelfRows {
  rows: ShelfRow[];
  /** Everything that the expand toggle opens. */
  openable: string[];
}

export function shelfRows(input: ShelfInput): ShelfRows {
  const { kind } = input;
  const text = input.query.trim().toLowerCase();
  const searching = text !== '';
  const index: ChildIndex = childIndex(input.tasks);
  const selfMatch = (task: Task) => task.title.toLowerCase().includes(text);
  const memo = new Map<Id, boolean>();
  const matches = (task: Task, seen = new Set<Id>()): boolean => {
    if (!searching) return true;
    const known = memo.get(task.id);
    if (known !== undefined) return known;
    seen.add(task.id);
    const result = selfMatch(task) || (index.get(task.id) ?? []).some((child) => !seen.has(child.id) && matches(child, seen));
    memo.set(task.id, result);
    return result;
  };
  const roots = [...input.roots].filter((task) => matches(task)).sort((a, b) => (shelvedAt(kind, b) ?? '').localeCompare(shelvedAt(kind, a) ?? ''));
  const projectsById = new Map(input.projects.map((project) => [project.id, project]));
  const byProject = new Map<Id, Task[]>();
  const loose: Task[] = [];
  for (const task of roots) {
    if (task.projectId !== undefined && projectsById.has(task.projectId)) {
      const list = byProject.get(task.projectId) ?? [];
      list.push(task);
      byProject.set(task.projectId, list);
    } else loose.push(task);
  }
  const entries = input.projects
    .filter((project) => isShelvedProject(kind, project) || byProject.has(project.id))
    .filter((project) => !searching || byProject.has(project.id) || project.name.toLowerCase().includes(text))
    .sort((a, b) => (shelvedAt(kind, b) ?? '').localeCompare(shelvedAt(kind, a) ?? '') || a.order - b.order);

  const rows: ShelfRow[] = [];
  const openable: string[] = [];
  const isOpen = (id: string) => searching || input.open.has(id);
  const walk = (task: Task, depth: number, first: boolean, emit: boolean, seen: Set<Id>) => {
    const children = (index.get(task.id) ?? []).filter((child) => !seen.has(child.id) && matches(child));
    const open = children.length > 0 && isOpen(task.id);
    if (children.length > 0) openable.push(task.id);
    if (emit) rows.push({ kind: 'task', key: task.id, task, depth, first, hasChildren: children.length > 0, open, dimmed: searching && !selfMatch(task) });
    seen.add(task.id);
    for (const child of children) walk(child, depth + 1, false, emit && open, seen);
  };
  for (const project of entries) {
    const tasks = byProject.get(project.id) ?? [];
    const open = tasks.length > 0 && isOpen(project.id);
    if (tasks.length > 0) openable.push(project.id);
    rows.push({ kind: 'project', key: `project:${project.id}`, project, shelved: isShelvedProject(kind, project), open, hasTasks: tasks.length > 0 });
    for (const task of tasks) walk(task, 1, true, open, new Set());
  }
  if (loose.length > 0 && entries.length > 0) rows.push({ kind: 'label', key: 'label:none' });
  for (const task of loose) walk(task, 0, true, true, new Set());
  return { rows, openable };
}
