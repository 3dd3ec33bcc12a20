// The tasks column: the tree of all tasks grouped by project, a project's page and a task's page,
// with adding where one stands, ticking, in-place search and dragging; or the archive or trash.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { isLive } from '../../../core/model';
import { tr, useLanguage } from '../../i18n';
import { dropClass, isCalendarDateZone, sideOf, type DropTarget } from '../drag/dragRules';
import { cardUnderPointer } from '../drag/dragDom';
import { useTreeDrag } from '../drag/useTreeDrag';
import { useScrollView } from '../notes/useVirtualRows';
import { useShell } from '../shellContext';
import { NewProjectDialog, ProjectContextMenu, ProjectDialog, ProjectGroupHeader, ProjectGroupMenu, ProjectGroupSeam, ProjectHeading } from './ProjectParts';
import { TaskContextMenu, taskMenuPlace } from './TaskContextMenu';
import { TaskPageHeader } from './TaskPageHeader';
import { TaskRow } from './TaskRow';
import { TaskShelf } from './TaskShelf';
import { taskDropMove } from './taskDrop';
import { COLLAPSED_PROJECT_GROUPS_KEY, OPEN_PROJECTS_KEY, OPEN_TASK_BRANCHES_KEY } from './taskPrefs';
import { anythingOpen, branchProgress, buildTaskRows, currentPage, filterTaskTree, TitleSearch, toggleAll, warmTreeSearch, type TreePage, type TreeSearch } from './taskTree';
import { useTaskForest, useTaskRecords } from './useTaskRecords';
import { archiveRootsOf, trashRootsOf } from '../../../core/workspace';
import { rowOffsets, rowsInView } from './treeLayout';
import { toggled, useStoredSet } from './useStoredSet';
import './tasks.css';

export const TASK_ZONES = ['data-task-drop', 'data-calendar-date', 'data-kanban-status', 'data-canvas-drop', 'data-project-drop'] as const;

export function TasksPanel() {
  useLanguage();
  const { nav } = useShell();
  if (nav.taskShelf) return <TaskShelf kind={nav.taskShelf} onClose={() => nav.setTaskShelf(null)} onHide={() => nav.toggleColumn('tasks')} />;
  return <TaskColumn />;
}

function composePlaceholder(page: TreePage, filtering: boolean): Parameters<typeof tr>[0] {
  if (filtering) return 'find-in-tasks';
  if (page.kind === 'task') {
    if (page.task.kind !== 'task') return 'a-cycle-cannot-contain-subtasks';
    return page.task.parentId !== undefined ? 'a-subtask-cannot-contain-subtasks' : 'new-subtask';
  }
  return page.kind === 'root' ? 'new-task' : 'add-task';
}

function TaskColumn() {
  const { workspace, nav } = useShell();
  const [tasks, projects] = useTaskRecords();
  const forest = useTaskForest(tasks);
  // What lies on the shelves changes only with the forest's shape (liveness is part of it).
  const shelfCounts = useMemo(() => ({ archive: archiveRootsOf(forest.source).length, trash: trashRootsOf(forest.source).length }), [forest.shape]);
  const engines = useMemo<TreeSearch>(() => ({ tasks: new TitleSearch(), projects: new TitleSearch() }), []);
  const [expanded, setExpanded] = useStoredSet(OPEN_TASK_BRANCHES_KEY);
  const [openProjects, setOpenProjects] = useStoredSet(OPEN_PROJECTS_KEY);
  const [collapsedGroups, setCollapsedGroups] = useStoredSet(COLLAPSED_PROJECT_GROUPS_KEY);
  const [draft, setDraft] = useState('');
  const [filtering, setFiltering] = useState(false);
  const [query, setQuery] = useState('');
  const [taskMenu, setTaskMenu] = useState<{ id: string; left: number; top: number } | null>(null);
  const [projectMenu, setProjectMenu] = useState<{ id: string; left: number; top: number } | null>(null);
  const [editedProject, setEditedProject] = useState<string | null>(null);
  const [newProject, setNewProject] = useState(false);
  const [seamAsked, setSeamAsked] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const touchScreen = useMemo(() => typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches, []);

  const filter = useMemo(() => (filtering ? filterTaskTree(tasks, projects, query, engines, forest.byId) : null), [filtering, tasks, projects, query, engines, forest]);
  // Once the search is open, the titles are prepared while nothing is typed yet.
  useEffect(() => {
    if (!filtering) return;
    const timer = setTimeout(() => warmTreeSearch(engines, tasks, projects), 0);
    return () => clearTimeout(timer);
  }, [filtering, engines, tasks, projects]);
  const focusId = nav.taskFocusId;
  // The rows follow the forest's shape: a tick or a rename keeps them (and their offsets), and each
  // row draws its task's current record from the forest.
  const tree = useMemo(
    () => buildTaskRows({ tasks: forest.source, forest, projects, focusId, expanded, openProjects, collapsedGroups, filter }),
    [forest.shape, projects, focusId, expanded, openProjects, collapsedGroups, filter],
  );
  const page = useMemo(() => currentPage(tree.page, forest), [tree.page, forest]);
  const layout = useMemo(() => rowOffsets(tree.rows), [tree.rows]);
  const view = useScrollView(box);
  const shown = rowsInView(layout.tops, layout.total, view.top, view.height);

  const toggleTask = useCallback((id: string) => setExpanded((was) => toggled(was, id)), [setExpanded]);
  const toggleProject = useCallback((id: string) => setOpenProjects((was) => toggled(was, id)), [setOpenProjects]);
  const toggleGroup = useCallback((name: string) => setCollapsedGroups((was) => toggled(was, name)), [setCollapsedGroups]);
  const tick = useCallback((id: string) => workspace.toggleTaskDone(id), [workspace]);
  const leaveFiltering = useCallback(() => {
    setFiltering(false);
    setQuery('');
  }, []);
  const openPage = useCallback(
    (id: string | null) => {
      leaveFiltering();
      nav.setTaskFocusId(id);
    },
    [leaveFiltering, nav],
  );
  const openTaskMenu = useCallback((id: string, x: number, y: number) => setTaskMenu({ id, ...taskMenuPlace(x, y) }), []);
  const openProjectMenu = useCallback((id: string, x: number, y: number) => setProjectMenu({ id, ...taskMenuPlace(x, y) }), []);
  const [groupMenu, setGroupMenu] = useState<{ name: string; left: number; top: number } | null>(null);
  const [renamingGroup, setRenamingGroup] = useState<string | null>(null);
  const openGroupMenu = useCallback((name: string, left: number, top: number) => setGroupMenu({ name, left, top }), []);

  const dropOnTask = (dragged: string, target: DropTarget) => {
    const onto = forest.byId.get(target.id);
    const move = onto ? taskDropMove(tasks, dragged, onto, target.position) : null;
    if (!move) return;
    if (workspace.moveTask(dragged, move.parentId, move.beforeId, move.projectId) && target.position === 'inside') setExpanded((was) => toggled(was, target.id, true));
  };
  const dropOnZone = (dragged: string, value: string, point: { x: number; y: number }, attribute: string) => {
    // A card under the pointer in another view gives the slot, unless it is the task itself.
    const slotAt = (cardAttribute: string) => {
      const card = cardUnderPointer(cardAttribute, point.x, point.y);
      return card && card.id !== dragged ? { id: card.id, position: sideOf(card.ratio) } : undefined;
    };
    if (attribute === 'data-task-drop') {
      if (value === 'root') workspace.moveTaskToProject(dragged, null);
      else if (value === 'archive') workspace.archiveTask(dragged);
      else if (value === 'trash') workspace.trashTask(dragged);
    } else if (attribute === 'data-project-drop') {
      if (workspace.moveTaskToProject(dragged, value)) setOpenProjects((was) => toggled(was, value, true));
    } else if (attribute === 'data-kanban-status') {
      if (value === 'todo' || value === 'doing' || value === 'done') workspace.addToBoard(dragged, value, slotAt('data-kanban-task-id'));
    } else if (attribute === 'data-calendar-date' && isCalendarDateZone(value)) {
      workspace.moveCalendarTask(dragged, value, slotAt('data-calendar-task-id'));
    }
  };
  const taskDrag = useTreeDrag({ attr: 'data-task-id', zones: TASK_ZONES, onDrop: dropOnTask, onZoneDrop: dropOnZone });
  const projectDrag = useTreeDrag({
    enabled: page.kind === 'root' && !filtering,
    attr: 'data-project-id',
    allowInside: false,
    onDrop: (dragged, target) => {
      if (target.position !== 'inside') workspace.moveProjectTo(dragged, target.id, target.position);
    },
  });

  const composeDisabled = !filtering && page.kind === 'task' && (page.task.kind !== 'task' || page.task.parentId !== undefined);
  const add = () => {
    const title = draft.trim();
    if (title === '' || composeDisabled) return;
    try {
      if (page.kind === 'task') workspace.createTask({ title, parentId: page.task.id });
      else if (page.kind === 'project') workspace.createTask({ title, projectId: page.project.id });
      else workspace.createTask({ title });
      setDraft('');
      setError(null);
    } catch {
      setError(tr('a-subtask-cannot-contain-subtasks'));
    }
  };
  const startSearch = () => {
    if (filtering) {
      leaveFiltering();
      return;
    }
    setFiltering(true);
    setQuery('');
    nav.setTaskFocusId(null);
    requestAnimationFrame(() => field.current?.select());
  };
  const open = anythingOpen(tree, expanded, openProjects);
  const canToggleAll = tree.branches.length > 0 || tree.visibleProjects.length > 0;

  const rows = [];
  for (let index = shown.first; index < shown.last; index++) {
    const row = tree.rows[index]!;
    const top = layout.tops[index]!;
    if (row.kind === 'task') {
      const task = forest.byId.get(row.task.id) ?? row.task;
      rows.push(
        <TaskRow
          key={row.key}
          task={task}
          depth={row.depth}
          top={top}
          hasChildren={row.hasChildren}
          open={row.open}
          dimmed={row.dimmed}
          progress={row.hasChildren ? branchProgress(forest, task.id) : null}
          mark={dropClass(taskDrag.state.target, task.id)}
          dragging={taskDrag.state.draggingId === task.id}
          onToggle={toggleTask}
          onTick={tick}
          onOpen={openPage}
          onPress={taskDrag.onPress}
          suppressClick={taskDrag.shouldSuppressClick}
          onMenu={openTaskMenu}
        />,
      );
    } else if (row.kind === 'project') {
      rows.push(
        <ProjectHeading
          key={row.key}
          project={row.project}
          top={top}
          open={row.open}
          mark={dropClass(projectDrag.state.target, row.project.id)}
          dragging={projectDrag.state.draggingId === row.project.id}
          onToggle={toggleProject}
          onOpenPage={openPage}
          onMenu={openProjectMenu}
          onPress={filtering ? undefined : projectDrag.onPress}
          suppressClick={projectDrag.shouldSuppressClick}
        />,
      );
    } else if (row.kind === 'group') {
      rows.push(
        <ProjectGroupHeader
          key={row.key}
          name={row.name}
          folded={row.folded}
          top={top}
          renaming={renamingGroup === row.name}
          onToggle={toggleGroup}
          onMenu={openGroupMenu}
          onRenameEnd={() => setRenamingGroup(null)}
        />,
      );
    } else if (row.kind === 'seam') {
      if (!touchScreen || seamAsked === row.projectId)
        rows.push(<ProjectGroupSeam key={row.key} projectId={row.projectId} top={top} asked={seamAsked === row.projectId} onNamingEnd={() => setSeamAsked(null)} />);
    } else if (row.kind === 'add') {
      rows.push(<ProjectAddField key={row.key} projectId={row.projectId} top={top} onMenu={openProjectMenu} />);
    } else {
      rows.push(
        <div key={row.key} className="tree-label" style={{ top }}>
          {tr('tasks-without-a-project')}
        </div>,
      );
    }
  }

  const empty = tree.roots.length === 0 && (page.kind !== 'root' || !tree.projectsShown);
  const editing = editedProject ? projects.find((p) => p.id === editedProject && isLive(p)) : undefined;
  return (
    <div className="tasks-panel" data-testid="tasks-panel" data-shown-query={filtering ? query : ''} data-task-count={tasks.length}>
      <div className="tasks-top">
        <input
          ref={field}
          className="tasks-compose"
          value={filtering ? query : draft}
          disabled={composeDisabled}
          placeholder={tr(composePlaceholder(page, filtering))}
          aria-label={tr(composePlaceholder(page, filtering))}
          enterKeyHint="done"
          onChange={(event) => (filtering ? setQuery(event.target.value) : setDraft(event.target.value))}
          onKeyDown={(event) => {
            if (event.key === 'Escape' && filtering) {
              event.preventDefault();
              leaveFiltering();
            } else if (event.key === 'Enter' && !event.nativeEvent.isComposing && !filtering) {
              event.preventDefault();
              add();
            }
          }}
        />
        <button type="button" className="icon-button" aria-label={tr('search-tasks')} title={tr('search-tasks')} aria-pressed={filtering} onClick={startSearch}>
          <span aria-hidden="true">⌕</span>
        </button>
        {page.kind === 'root' && (
          <button type="button" className="icon-button" aria-label={tr('new-project')} title={tr('new-project')} onClick={() => setNewProject(true)}>
            <span aria-hidden="true">▣</span>
          </button>
        )}
        <button
          type="button"
          className="icon-button"
          disabled={!canToggleAll}
          aria-pressed={open}
          aria-label={tr(open ? 'collapse-all-branches' : 'expand-all-branches')}
          title={tr(open ? 'collapse-all-branches' : 'expand-all-branches')}
          onClick={() => {
            const next = toggleAll(tree, expanded, openProjects);
            setExpanded(() => next.expanded);
            setOpenProjects(() => next.openProjects);
          }}
        >
          <span aria-hidden="true">{open ? '⊟' : '⊞'}</span>
        </button>
        <button type="button" className="icon-button" aria-label={tr('hide-right-panel')} title={tr('hide-tasks')} onClick={() => nav.toggleColumn('tasks')}>
          <span aria-hidden="true">›</span>
        </button>
      </div>
      {error && (
        <p className="tasks-error" role="alert">
          {error}
        </p>
      )}
      {page.kind !== 'root' && <TaskPageHeader page={page} onUp={openPage} />}
      <div ref={box} className="tasks-scroll" role="tree" aria-label={tr('tasks')}>
        {empty ? (
          <p className="tasks-empty">{tr(page.kind === 'task' ? 'no-subtasks' : 'no-tasks')}</p>
        ) : (
          <div className="virtual-space" style={{ height: layout.total }}>
            {rows}
          </div>
        )}
        {page.kind === 'root' && <div className="tree-tail" data-task-drop="root" />}
      </div>
      <div className="tasks-shelves">
        {(['archive', 'trash'] as const).map((kind) => (
          <button key={kind} type="button" className="shelf-button" data-task-drop={kind} onClick={() => nav.setTaskShelf(kind)}>
            {tr(kind)}
            {shelfCounts[kind] > 0 && <span className="filter-count">{shelfCounts[kind]}</span>}
          </button>
        ))}
      </div>
      {taskMenu && <TaskContextMenu taskId={taskMenu.id} position={taskMenu} onClose={() => setTaskMenu(null)} />}
      {projectMenu && (
        <ProjectContextMenu
          projectId={projectMenu.id}
          position={projectMenu}
          onEdit={() => setEditedProject(projectMenu.id)}
          onStartGroup={touchScreen ? () => setSeamAsked(projectMenu.id) : undefined}
          onClose={() => setProjectMenu(null)}
        />
      )}
      {groupMenu && (
        <ProjectGroupMenu name={groupMenu.name} position={groupMenu} onRename={() => setRenamingGroup(groupMenu.name)} onClose={() => setGroupMenu(null)} />
      )}
      {editing && <ProjectDialog project={editing} touchScreen={touchScreen} onClose={() => setEditedProject(null)} />}
      {newProject && <NewProjectDialog onClose={() => setNewProject(false)} />}
    </div>
  );
}

function ProjectAddField({ projectId, top, onMenu }: { projectId: string; top: number; onMenu(id: string, x: number, y: number): void }) {
  const { workspace } = useShell();
  const [text, setText] = useState('');
  return (
    <div
      className="project-add"
      style={{ top }}
      data-project-drop={projectId}
      // The section's own area belongs to the project; the field itself keeps the text menu.
      onContextMenu={(event) => {
        if (event.target instanceof HTMLInputElement) return;
        event.preventDefault();
        onMenu(projectId, event.clientX, event.clientY);
      }}
    >
      <input
        className="borderless"
        value={text}
        placeholder={tr('add-task')}
        aria-label={tr('add-task')}
        enterKeyHint="done"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' || event.nativeEvent.isComposing || text.trim() === '') return;
          event.preventDefault();
          workspace.createTask({ title: text.trim(), projectId });
          setText('');
        }}
      />
    </div>
  );
}
