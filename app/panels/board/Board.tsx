// The board: three columns of the tasks put on it, with composers, cards, arrows and dragging
// between cards, onto columns and onto the task tree.
import { memo, useMemo, useRef, useState } from 'react';
import type { Task, TaskStatus } from '../../../core/model';
import { localeTag, tr, useLanguage } from '../../i18n';
import { dropClass, type DropTarget } from '../drag/dragRules';
import { useForeignDropTarget } from '../drag/useForeignDropTarget';
import { useTreeDrag } from '../drag/useTreeDrag';
import { isOnBoard } from '../../../core/board';
import { useTaskForest, useTaskRecords } from '../tasks/useTaskRecords';
import { useShell } from '../shellContext';
import { TaskContextMenu, taskMenuPlace } from '../tasks/TaskContextMenu';
import { dropOnTasksColumn } from '../tasks/dropIntoTaskTree';
import { branchProgress, projectColors, projectTint, taskBreadcrumb } from '../tasks/taskTree';
import { BOARD_COLUMNS, boardColumns, cardDueText, DONE_SHOWN, neighbourStatus } from './boardColumns';
import '../tasks/tasks.css';
import './board.css';

const BOARD_ZONES = ['data-kanban-status', 'data-task-drop', 'data-task-id', 'data-project-drop'] as const;
const STATUS_TITLE = Object.fromEntries(BOARD_COLUMNS.map((c) => [c.status, c.title])) as Record<TaskStatus, (typeof BOARD_COLUMNS)[number]['title']>;

function isStatus(value: string | null): value is TaskStatus {
  return value === 'todo' || value === 'doing' || value === 'done';
}

export function Board() {
  const [language] = useLanguage();
  const { workspace, nav } = useShell();
  const [tasks, projects] = useTaskRecords();
  const onBoard = useMemo(() => tasks.filter(isOnBoard), [tasks]);
  const forest = useTaskForest(tasks);
  const colors = useMemo(() => projectColors(projects), [projects]);
  const columns = useMemo(() => boardColumns(onBoard), [onBoard]);
  const [menu, setMenu] = useState<{ id: string; left: number; top: number } | null>(null);
  const root = useRef<HTMLDivElement>(null);

  const drag = useTreeDrag({
    attr: 'data-kanban-task-id',
    allowInside: false,
    zones: BOARD_ZONES,
    onDrop: (dragged, target) => {
      const onto = onBoard.find((task) => task.id === target.id);
      if (onto && target.position !== 'inside') workspace.moveKanbanTask(dragged, onto.status, { id: onto.id, position: target.position });
    },
    onZoneDrop: (dragged, value, point, attribute) => {
      if (attribute === 'data-kanban-status') {
        if (isStatus(value)) workspace.setTaskStatus(dragged, value);
      } else dropOnTasksColumn(workspace, dragged, value, point, attribute);
    },
  });
  const foreign = useForeignDropTarget(root, 'data-kanban-task-id', drag.state.draggingId !== null);
  const mark: DropTarget | null = drag.state.target ?? foreign;
  // The column that would take the dragged card: the target card's, or the one under the pointer.
  const receiving = drag.state.target ? (onBoard.find((t) => t.id === drag.state.target!.id)?.status ?? null) : isStatus(drag.state.externalId) ? drag.state.externalId : null;
  const boardEmpty = onBoard.length === 0;
  const locale = localeTag(language);

  return (
    <div ref={root} className="board" data-testid="board">
      {columns.map((column) => (
        <section
          key={column.status}
          className={receiving === column.status ? 'board-column receiving' : 'board-column'}
          data-kanban-status={column.status}
          aria-label={tr(STATUS_TITLE[column.status])}
        >
          <header className="board-column-header">
            <h2>{tr(STATUS_TITLE[column.status])}</h2>
            <span className="board-count">{column.count}</span>
            {column.status === 'done' && column.count > DONE_SHOWN && <span className="board-note">{tr('latest-10')}</span>}
          </header>
          <Composer status={column.status} />
          <div className="board-cards">
            {column.cards.length === 0 && (
              <p className="board-empty">{tr(column.status === 'todo' && boardEmpty ? 'put-a-task-on-the-board-from-its-menu-or-create-one-here' : 'empty')}</p>
            )}
            {column.cards.map((task) => (
              <Card
                key={task.id}
                task={task}
                breadcrumb={taskBreadcrumb(task, forest.byId, tr('untitled'))}
                progress={branchProgress(forest, task.id)}
                due={task.due === undefined ? null : cardDueText(task.due, locale)}
                tint={projectTint(task, colors)}
                mark={mark ? dropClass(mark, task.id) : ''}
                dragging={drag.state.draggingId === task.id}
                onPress={drag.onPress}
                onOpen={(id) => {
                  if (!drag.shouldSuppressClick()) nav.openTaskContext(id);
                }}
                onMenu={(id, x, y) => setMenu({ id, ...taskMenuPlace(x, y) })}
                onMove={(id, status) => workspace.setTaskStatus(id, status)}
              />
            ))}
          </div>
        </section>
      ))}
      {menu && <TaskContextMenu taskId={menu.id} position={menu} onClose={() => setMenu(null)} />}
    </div>
  );
}

function Composer({ status }: { status: TaskStatus }) {
  const { workspace } = useShell();
  const [text, setText] = useState('');
  const column = tr(STATUS_TITLE[status]);
  return (
    <input
      className="board-composer"
      value={text}
      placeholder={tr('task')}
      aria-label={tr('new-task-in-value', { column })}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' || event.nativeEvent.isComposing || text.trim() === '') return;
        event.preventDefault();
        workspace.transact(() => {
          const task = workspace.createTask({ title: text.trim(), status });
          workspace.addToBoard(task.id, status);
        });
        setText('');
      }}
    />
  );
}

interface CardProps {
  task: Task;
  breadcrumb: string;
  progress: { done: number; total: number };
  due: string | null;
  tint: Record<string, string> | undefined;
  mark: string;
  dragging: boolean;
  onPress(id: string, event: React.PointerEvent): void;
  onOpen(id: string): void;
  onMenu(id: string, x: number, y: number): void;
  onMove(id: string, status: TaskStatus): void;
}

const Card = memo(function Card({ task, breadcrumb, progress, due, tint, mark, dragging, onPress, onOpen, onMenu, onMove }: CardProps) {
  const classes = ['board-card'];
  if (task.status === 'done') classes.push('done');
  if (dragging) classes.push('dragging');
  if (mark) classes.push(mark);
  const title = task.title.trim() === '' ? tr('untitled') : task.title;
  const arrow = (step: -1 | 1) => {
    const to = neighbourStatus(task.status, step);
    if (!to) return null;
    const column = tr(STATUS_TITLE[to]);
    return (
      <button
        type="button"
        className="icon-button card-arrow"
        data-no-drag
        title={tr('move-to-value', { column })}
        aria-label={tr('move-task-to-value', { column })}
        onClick={(event) => {
          event.stopPropagation();
          onMove(task.id, to);
        }}
      >
        <span aria-hidden="true">{step < 0 ? '←' : '→'}</span>
      </button>
    );
  };
  return (
    <article
      className={classes.join(' ')}
      style={tint}
      data-kanban-task-id={task.id}
      tabIndex={0}
      onPointerDown={(event) => onPress(task.id, event)}
      onClick={() => onOpen(task.id)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && event.target === event.currentTarget) onOpen(task.id);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(task.id, event.clientX, event.clientY);
      }}
    >
      {breadcrumb !== '' && <div className="card-breadcrumb">{breadcrumb}</div>}
      <div className="card-title" title={task.title} dir="auto">
        {title}
      </div>
      {progress.total > 0 && (
        <div className="card-progress" title={tr('completed-value-of-value', { done: progress.done, total: progress.total })}>
          {progress.done}/{progress.total}
        </div>
      )}
      <footer className="card-footer">
        {due !== null && <span className="card-due">{due}</span>}
        <span className="card-arrows">
          {arrow(-1)}
          {arrow(1)}
        </span>
      </footer>
    </article>
  );
});
