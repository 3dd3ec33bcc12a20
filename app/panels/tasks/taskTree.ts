// The task column's tree as rows on screen, built from plain task and project records: the pages,
// grouping by project and group, the remembered and the searched expansion, and the in-place search.
import type { Id } from '../../../core/ids';
import { isLive, type Project, type Task } from '../../../core/model';
import { projectSections } from '../../../core/projectGroups';
import { SearchCache, type SearchDoc } from '../../../core/search';
import { taskForest, type TaskForest } from './taskForest';

/** The page "Without a project". */
export const NO_PROJECT_FOCUS = 'project:none';
/** How far up a search match takes its ancestors along. */
export const SEARCH_ANCESTOR_LEVELS = 32;

export { branchProgress, taskForest, type TaskForest } from './taskForest';

/** What the in-place search shows: matched tasks and their paths, and the projects to show. */
export interface TaskFilter {
  /** Tasks shown: matches and their ancestors. */
  shown: ReadonlySet<Id>;
  /** Ancestors shown only as the path to a match. */
  dimmed: ReadonlySet<Id>;
  /** Tasks expanded for the search (every shown ancestor), apart from the remembered expansion. */
  expanded: ReadonlySet<Id>;
  projects: ReadonlySet<Id>;
}

/**
 * Title search over records that change little between keystrokes: the documents are made once
 * per records array and the engine keeps its prepared copies and the last query's matches.
 */
export class TitleSearch {
  private readonly cache = new SearchCache();
  private made: { records: readonly unknown[]; docs: SearchDoc[] } | null = null;

  find<T extends { id: string }>(records: readonly T[], titleOf: (record: T) => string, query: string): Set<string> {
    return new Set(this.cache.ids(this.docsOf(records, titleOf), query));
  }

  /** Prepares the records ahead of the first query (opening the search, before anything is typed). */
  warm<T extends { id: string }>(records: readonly T[], titleOf: (record: T) => string): void {
    this.cache.prepare(this.docsOf(records, titleOf));
  }

  private docsOf<T extends { id: string }>(records: readonly T[], titleOf: (record: T) => string): SearchDoc[] {
    if (this.made?.records !== records) this.made = { records, docs: records.map((r) => ({ id: r.id, title: titleOf(r), tags: [], text: '' })) };
    return this.made.docs;
  }
}

export interface TreeSearch {
  tasks: TitleSearch;
  projects: TitleSearch;
}

const taskTitle = (task: Task) => task.title;
const projectName = (project: Project) => project.name;

/** Prepares both engines for the records, so the first keystroke of a search is not the slow one. */
export function warmTreeSearch(engines: TreeSearch, tasks: readonly Task[], projects: readonly Project[]): void {
  engines.tasks.warm(tasks, taskTitle);
  engines.projects.warm(projects, projectName);
}

/**
 * Tasks matched on their titles, projects on their names (a project match and a task match are
 * alternatives); every matched task with its ancestors up to 32 levels. None for a blank query.
 */
export function filterTaskTree(
  tasks: readonly Task[],
  projects: readonly Project[],
  query: string,
  engines: TreeSearch = { tasks: new TitleSearch(), projects: new TitleSearch() },
  /** The live tasks by id, when the caller keeps them. */
  live?: ReadonlyMap<Id, Task>,
): TaskFilter | null {
  if (query.trim() === '') return null;
  const byId = live ?? new Map(tasks.filter(isLive).map((task) => [task.id, task]));
  const matched = new Set<Id>();
  for (const id of engines.tasks.find(tasks, taskTitle, query)) if (byId.has(id)) matched.add(id);
  const shown = new Set<Id>(matched);
  const dimmed = new Set<Id>();
  const expanded = new Set<Id>();
  // Which walk last passed each task: one map for all of them instead of a set per match, so a
  // walk that comes back to a task it passed (a loop) stops there.
  const passedBy = new Map<Id, number>();
  let walk = 0;
  for (const id of matched) {
    walk++;
    passedBy.set(id, walk);
    let parentId = byId.get(id)?.parentId;
    for (let level = 0; parentId !== undefined && level < SEARCH_ANCESTOR_LEVELS && passedBy.get(parentId) !== walk; level++) {
      const parent = byId.get(parentId);
      if (!parent) break;
      passedBy.set(parentId, walk);
      shown.add(parentId);
      expanded.add(parentId);
      if (!matched.has(parentId)) dimmed.add(parentId);
      parentId = parent.parentId;
    }
  }
  const liveProjects = new Set(projects.filter(isLive).map((project) => project.id));
  const shownProjects = new Set<Id>([...engines.projects.find(projects, projectName, query)].filter((id) => liveProjects.has(id)));
  for (const id of shown) {
    const projectId = byId.get(id)?.projectId;
    if (projectId !== undefined) shownProjects.add(projectId);
  }
  return { shown, dimmed, expanded, projects: shownProjects };
}

export const BREADCRUMB_MAX_DEPTH = 8;

/**
 * The titles of a task's ancestors from the top down, joined by " › "; at most `maxDepth` of them.
 * The walk stops at a missing ancestor or one already seen (a merge could close a loop).
 */
export function taskBreadcrumb(task: Task, byId: ReadonlyMap<Id, Task>, untitled: string, maxDepth = BREADCRUMB_MAX_DEPTH): string {
  const titles: string[] = [];
  const seen = new Set<Id>([task.id]);
  let parentId = task.parentId;
  while (parentId !== undefined && titles.length < maxDepth && !seen.has(parentId)) {
    const parent = byId.get(parentId);
    if (!parent) break;
    seen.add(parentId);
    titles.push(parent.title.trim() === '' ? untitled : parent.title);
    parentId = parent.parentId;
  }
  return titles.reverse().join(' › ');
}

export function projectColors(projects: readonly Project[]): Map<Id, string> {
  return new Map(projects.filter((project) => project.color).map((project) => [project.id, project.color]));
}

/** The card shade of the task's project colour, when its project has one. */
export function projectTint(task: Pick<Task, 'projectId'>, colors: ReadonlyMap<Id, string>): Record<string, string> | undefined {
  const color = task.projectId === undefined ? undefined : colors.get(task.projectId);
  return color ? { '--project-tint': `var(--project-card-${color})` } : undefined;
}

/** The section's tint: the full shade of the project's colour, mist-blue when it has none. */
export function sectionTint(project: Pick<Project, 'color'>): Record<string, string> {
  return { '--project-tint': `var(--project-${project.color || 'mist-blue'})` };
}

export type TreeRow =
  | { kind: 'group'; key: string; name: string; folded: boolean }
  | { kind: 'seam'; key: string; projectId: Id }
  | { kind: 'project'; key: string; project: Project; open: boolean }
  | { kind: 'task'; key: string; task: Task; depth: number; hasChildren: boolean; open: boolean; dimmed: boolean }
  | { kind: 'add'; key: string; projectId: Id }
  | { kind: 'label'; key: string };

export interface TreeInput {
  tasks: readonly Task[];
  /** The tasks' forest when the caller keeps one. */
  forest?: TaskForest;
  projects: readonly Project[];
  focusId: string | null;
  expanded: ReadonlySet<Id>;
  openProjects: ReadonlySet<Id>;
  collapsedGroups: ReadonlySet<string>;
  filter: TaskFilter | null;
}

export type TreePage = { kind: 'root' } | { kind: 'task'; task: Task } | { kind: 'project'; project: Project } | { kind: 'none' };

/** The page a focus value shows; an id naming nothing live shows the tree root. */
export function treePage(focusId: string | null, forest: TaskForest, projects: readonly Project[]): TreePage {
  if (focusId === null) return { kind: 'root' };
  if (focusId === NO_PROJECT_FOCUS) return { kind: 'none' };
  const task = forest.byId.get(focusId);
  if (task) return { kind: 'task', task };
  const project = projects.find((p) => p.id === focusId && isLive(p));
  return project ? { kind: 'project', project } : { kind: 'root' };
}

/** The page with its task's record as the forest holds it now. */
export function currentPage(page: TreePage, forest: TaskForest): TreePage {
  if (page.kind !== 'task') return page;
  const task = forest.byId.get(page.task.id);
  return task && task !== page.task ? { kind: 'task', task } : page;
}

export interface TreeRows {
  forest: TaskForest;
  page: TreePage;
  rows: TreeRow[];
  /** The roots under the page, before grouping. */
  roots: readonly Task[];
  /** Whether any project is shown (the "Without a project" label needs one). */
  projectsShown: boolean;
  /** Branches with children under the current roots, and the visible projects: what expand-all reaches. */
  branches: Id[];
  visibleProjects: Id[];
}

const NO_TASKS: readonly Task[] = [];

export function buildTaskRows(input: TreeInput): TreeRows {
  const forest = input.forest ?? taskForest(input.tasks);
  const { filter } = input;
  const liveProjects = new Map(input.projects.filter(isLive).map((project) => [project.id, project]));
  const kids = (id: Id | undefined): readonly Task[] => {
    const list = forest.children.get(id) ?? NO_TASKS;
    return filter === null ? list : list.filter((task) => filter.shown.has(task.id));
  };
  const page = treePage(input.focusId, forest, input.projects);
  const projectOf = (task: Task) => (task.projectId !== undefined && liveProjects.has(task.projectId) ? task.projectId : undefined);
  let roots: readonly Task[];
  if (page.kind === 'task') roots = kids(page.task.id);
  else if (page.kind === 'project') roots = kids(undefined).filter((task) => task.projectId === page.project.id);
  else if (page.kind === 'none') roots = kids(undefined).filter((task) => projectOf(task) === undefined);
  else roots = kids(undefined);

  const rows: TreeRow[] = [];
  const branches: Id[] = [];
  const seen = new Set<Id>();
  const walk = (tasks: readonly Task[], depth: number, emit: boolean) => {
    for (const task of tasks) {
      if (seen.has(task.id)) continue;
      seen.add(task.id);
      const children = kids(task.id);
      const hasChildren = children.length > 0;
      if (hasChildren) branches.push(task.id);
      const open = hasChildren && (input.expanded.has(task.id) || (filter?.expanded.has(task.id) ?? false));
      if (emit) rows.push({ kind: 'task', key: task.id, task, depth, hasChildren, open, dimmed: filter?.dimmed.has(task.id) ?? false });
      walk(children, depth + 1, emit && open);
    }
  };

  const visibleProjects: Id[] = [];
  let projectsShown = false;
  if (page.kind === 'root') {
    const byProject = new Map<Id, Task[]>();
    const loose: Task[] = [];
    for (const task of roots) {
      const projectId = projectOf(task);
      if (projectId === undefined) loose.push(task);
      else {
        const list = byProject.get(projectId);
        if (list) list.push(task);
        else byProject.set(projectId, [task]);
      }
    }
    for (const section of projectSections([...liveProjects.values()])) {
      const members = section.projects.filter((project) => filter === null || filter.projects.has(project.id));
      if (members.length === 0) continue;
      const folded = section.group !== undefined && input.collapsedGroups.has(section.group);
      if (section.group !== undefined) rows.push({ kind: 'group', key: `group:${section.group}`, name: section.group, folded });
      for (const project of members) {
        projectsShown = true;
        if (folded) {
          walk(byProject.get(project.id) ?? [], 0, false);
          continue;
        }
        visibleProjects.push(project.id);
        const open = filter !== null || input.openProjects.has(project.id);
        if (filter === null) rows.push({ kind: 'seam', key: `seam:${project.id}`, projectId: project.id });
        rows.push({ kind: 'project', key: `project:${project.id}`, project, open });
        walk(byProject.get(project.id) ?? [], 0, open);
        if (open) rows.push({ kind: 'add', key: `add:${project.id}`, projectId: project.id });
      }
    }
    if (loose.length > 0 && projectsShown) rows.push({ kind: 'label', key: 'label:none' });
    walk(loose, 0, true);
  } else {
    walk(roots, 0, true);
  }
  return { forest, page, rows, roots, projectsShown, branches, visibleProjects };
}

/** Whether anything that expand-all reaches is open. */
export function anythingOpen(tree: TreeRows, expanded: ReadonlySet<Id>, openProjects: ReadonlySet<Id>): boolean {
  return tree.branches.some((id) => expanded.has(id)) || tree.visibleProjects.some((id) => openProjects.has(id));
}

/** One press: collapses everything reachable when anything is open, otherwise expands all of it. */
export function toggleAll(tree: TreeRows, expanded: ReadonlySet<Id>, openProjects: ReadonlySet<Id>): { expanded: Set<Id>; openProjects: Set<Id> } {
  const nextTasks = new Set(expanded);
  const nextProjects = new Set(openProjects);
  const open = anythingOpen(tree, expanded, openProjects);
  for (const id of tree.branches) open ? nextTasks.delete(id) : nextTasks.add(id);
  for (const id of tree.visibleProjects) open ? nextProjects.delete(id) : nextProjects.add(id);
  return { expanded: nextTasks, openProjects: nextProjects };
}

/**
 * Where a task is opened from elsewhere (a board card): its own page when it has live subtasks,
 * else the page it lives on (its parent's, its project's, or "Without a project"). None when the
 * task is not live.
 */
export function taskContextPage(tasks: readonly Task[], taskId: Id): string | null | undefined {
  const forest = taskForest(tasks);
  const task = forest.byId.get(taskId);
  if (!task) return undefined;
  if ((forest.children.get(task.id) ?? []).length > 0) return task.id;
  if (task.parentId !== undefined && forest.byId.has(task.parentId)) return task.parentId;
  return task.projectId ?? NO_PROJECT_FOCUS;
}
