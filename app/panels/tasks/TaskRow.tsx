// One row of the task tree, on the live tree and on the shelves: chevron, checkbox, title, stamp,
// progress or iteration mark, and the open button (or an iteration's grip).
import { memo } from 'react';
import type { Progress, Task } from '../../../core/model';
import { tr } from '../../i18n';
import { TaskCompletionStamp } from './TaskCompletionStamp';
import { IconButton } from '../ui/IconButton';

export const TASK_ROW_HEIGHT = 32;

export function taskRowIndent(depth: number): number {
  return 4 + 12 * depth;
}

export interface TaskRowProps {
  task: Task;
  depth: number;
  top: number;
  hasChildren: boolean;
  open: boolean;
  dimmed: boolean;
  progress: Progress | null;
  /** The drag engine's mark on this row and whether it is the dragged one. */
  mark: string;
  dragging: boolean;
  /** On a shelf: no ticking, no dragging, no open button; `actions` stand in their place. */
  shelf?: boolean;
  actions?: React.ReactNode;
  style?: React.CSSProperties;
  onToggle(id: string): void;
  onTick?(id: string): void;
  onOpen?(id: string): void;
  onPress?(id: string, event: React.PointerEvent): void;
  suppressClick?(): boolean;
  onMenu?(id: string, x: number, y: number): void;
}

export const TaskRow = memo(function TaskRow(props: TaskRowProps) {
  const { task, depth, top, hasChildren, open, dimmed, progress, mark, dragging, shelf, actions } = props;
  const done = task.status === 'done';
  const classes = ['task-row'];
  if (done) classes.push('done');
  if (dimmed) classes.push('dimmed');
  if (dragging) classes.push('dragging');
  if (mark) classes.push(mark);
  const title = task.title.trim() === '' ? tr('untitled') : task.title;
  return (
    <div
      role="treeitem"
      aria-level={depth + 1}
      aria-expanded={hasChildren ? open : undefined}
      className={classes.join(' ')}
      style={{ top, paddingLeft: taskRowIndent(depth), ...props.style }}
      data-task-id={shelf ? undefined : task.id}
      data-shelf-task-id={shelf ? task.id : undefined}
      onPointerDown={shelf || !props.onPress ? undefined : (event) => props.onPress!(task.id, event)}
      onClick={() => {
        if (props.suppressClick?.()) return;
        if (hasChildren) props.onToggle(task.id);
      }}
      onContextMenu={
        shelf || !props.onMenu
          ? undefined
          : (event) => {
              event.preventDefault();
              props.onMenu!(task.id, event.clientX, event.clientY);
            }
      }
    >
      {hasChildren ? (
        <button
          type="button"
          className="disclosure"
          aria-label={tr(open ? 'collapse-subtasks' : 'expand-subtasks')}
          title={tr(open ? 'collapse-subtasks' : 'expand-subtasks')}
          onClick={(event) => {
            event.stopPropagation();
            props.onToggle(task.id);
          }}
        >
          <span aria-hidden="true">{open ? '▾' : '▸'}</span>
        </button>
      ) : (
        <span className="disclosure-slot" />
      )}
      <input
        type="checkbox"
        className="task-check"
        checked={done}
        disabled={shelf}
        aria-label={tr(done ? 'reopen-task' : 'mark-as-done')}
        onClick={(event) => event.stopPropagation()}
        onChange={() => props.onTick?.(task.id)}
      />
      <span className="task-title" title={task.title} dir="auto">
        {title}
      </span>
      {done && <TaskCompletionStamp completedAt={task.completedAt} />}
      {progress !== null && progress.total > 0 && (
        <span className="task-progress" title={task.kind === 'cycle' ? tr('completed-repetitions') : undefined}>
          {progress.done}/{progress.total}
        </span>
      )}
      {task.kind === 'iteration' && <span className="iteration-mark" aria-hidden="true">↻</span>}
      {actions}
      {!shelf && task.kind !== 'iteration' && props.onOpen && (
        <IconButton
          className="open-button"
          label={tr('open-task-page')}
          onClick={(event) => {
            event.stopPropagation();
            props.onOpen!(task.id);
          }}
        >
          <span aria-hidden="true">›</span>
        </IconButton>
      )}
      {!shelf && task.kind === 'iteration' && (
        <span className="drag-grip" data-drag-handle title={tr('drag-iteration-to-calendar')} aria-label={tr('drag-iteration-to-calendar')} role="img">
          ⠿
        </span>
      )}
    </div>
  );
});
