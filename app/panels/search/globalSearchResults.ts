// Global search: notes, tasks, projects, tags and canvases found by one query, in that order of
// groups, and the one active result that the arrow keys move.
import type { NoteMeta, Project, Task } from '../../../core/model';
import { isActiveNote } from '../../../core/notes';
import { search, type SearchDoc } from '../../../core/search';
import { snippetWithoutTitle } from '../../searchSnippet';
import type { NoteSearch } from '../notes/noteListContents';

export type SearchResultKind = 'note' | 'task' | 'project' | 'tag' | 'canvas';

export const RESULT_GROUPS: readonly SearchResultKind[] = ['note', 'task', 'project', 'tag', 'canvas'];

export interface SearchResult {
  kind: SearchResultKind;
  id: string;
  /** As stored; the view shows "Untitled" for a blank note title. */
  title: string;
  /** A snippet, a breadcrumb, a progress or a tag path; empty when there is none. */
  detail: string;
  /** Tasks only. */
  done?: boolean;
}

export interface SearchGroup {
  kind: SearchResultKind;
  results: SearchResult[];
}

const NOTE_CANDIDATES = 20;
const TASK_CANDIDATES = 100;
const SHOWN = 6;
const BREADCRUMB_STEPS = 32;

export interface GlobalSearchInput {
  query: string;
  notes: ReadonlyMap<string, NoteMeta>;
  searchNotes: NoteSearch;
  tasks: ReadonlyMap<string, Task>;
  /** The live tasks as documents (`tasksAsSearchDocs`). */
  taskDocs: readonly SearchDoc[];
  projects: readonly Project[];
  progress: (projectId: string) => { done: number; total: number };
  /** Tags on active notes. */
  tags: readonly string[];
  /** Null while the canvas view is hidden: canvases are then not offered. */
  canvases: readonly { id: string; name: string }[] | null;
}

/** The titles of a task's ancestors from the top, bounded and loop-safe. */
export function taskBreadcrumb(task: Task, tasks: ReadonlyMap<string, Task>): string {
  const chain: string[] = [];
  const seen = new Set<string>([task.id]);
  let parentId = task.parentId;
  for (let step = 0; parentId !== undefined && step < BREADCRUMB_STEPS && !seen.has(parentId); step++) {
    const parent = tasks.get(parentId);
    if (!parent) break;
    seen.add(parentId);
    chain.push(parent.title);
    parentId = parent.parentId;
  }
  return chain.reverse().join(' → ');
}

function lastSegment(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

const activeOnly = (notes: ReadonlyMap<string, NoteMeta>) => (doc: SearchDoc) => {
  const note = notes.get(doc.id);
  return note !== undefined && isActiveNote(note);
};

export function globalSearchGroups(input: GlobalSearchInput): SearchGroup[] {
  const { query } = input;
  if (query.trim() === '') return [];
  const notes: SearchResult[] = [];
  // Inactive notes are left out before the limit, so they never push an active match out.
  for (const hit of input.searchNotes(query, { limit: NOTE_CANDIDATES, accept: activeOnly(input.notes) })) {
    const note = input.notes.get(hit.id);
    if (!note || !isActiveNote(note)) continue;
    notes.push({ kind: 'note', id: note.id, title: note.title, detail: snippetWithoutTitle(hit.snippet, note.title) });
    if (notes.length === SHOWN) break;
  }

  const found = search(input.taskDocs, query, TASK_CANDIDATES).flatMap((hit) => {
    const task = input.tasks.get(hit.id);
    return task ? [task] : [];
  });
  // Stable: open tasks keep their relevance order, done ones follow in theirs.
  found.sort((a, b) => Number(a.status === 'done') - Number(b.status === 'done'));
  const tasks = found.slice(0, SHOWN).map((task) => ({
    kind: 'task' as const,
    id: task.id,
    title: task.title,
    detail: taskBreadcrumb(task, input.tasks),
    done: task.status === 'done',
  }));

  const liveProjects = input.projects.filter((p) => p.archivedAt === undefined && p.deletedAt === undefined);
  const projectDocs = liveProjects.map((p) => ({ id: p.id, title: p.name, tags: [], text: '' }));
  const projectNames = new Map(liveProjects.map((p) => [p.id, p.name]));
  const projects = search(projectDocs, query, SHOWN).map((hit) => {
    const { done, total } = input.progress(hit.id);
    return { kind: 'project' as const, id: hit.id, title: projectNames.get(hit.id) ?? '', detail: total > 0 ? `${done}/${total}` : '' };
  });

  const tagDocs = [...new Set(input.tags)].map((path) => ({ id: path, title: lastSegment(path), tags: [path], text: path }));
  const tags = search(tagDocs, query, SHOWN).map((hit) => ({
    kind: 'tag' as const,
    id: hit.id,
    title: lastSegment(hit.id),
    detail: hit.id.includes('/') ? hit.id : '',
  }));

  const canvasDocs = (input.canvases ?? []).map((c) => ({ id: c.id, title: c.name, tags: [], text: '' }));
  const canvasNames = new Map((input.canvases ?? []).map((c) => [c.id, c.name]));
  const canvases = search(canvasDocs, query, SHOWN).map((hit) => ({ kind: 'canvas' as const, id: hit.id, title: canvasNames.get(hit.id) ?? '', detail: '' }));

  const byKind: Record<SearchResultKind, SearchResult[]> = { note: notes, task: tasks, project: projects, tag: tags, canvas: canvases };
  return RESULT_GROUPS.map((kind) => ({ kind, results: byKind[kind] })).filter((group) => group.results.length > 0);
}

/** Down (+1) or Up (−1) through every group, wrapping at both ends. */
export function moveActiveResult(active: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (active + step + count) % count;
}

/** Kept within the list when it shrinks. */
export function clampActiveResult(active: number, count: number): number {
  return Math.max(0, Math.min(active, count - 1));
}
