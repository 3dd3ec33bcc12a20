// One task on the calendar: tinted with its project, styled by status, faded when archived. A click
// opens the task; with the focus on a dated card, Left and Right move it a day back or forward.
import { memo, useState } from 'react';
import type { CalendarDate, Task } from '../../core/model';
import { tr } from '../i18n';

export interface CardActions {
  onPress(id: string, event: React.PointerEvent): void;
  onOpen(id: string): void;
  onMenu(id: string, x: number, y: number, withCheckbox: boolean): void;
  onShift(id: string, due: CalendarDate, step: -1 | 1): void;
  onToggle(id: string): void;
}

export interface CalendarCardProps {
  task: Task;
  /** Shown above the title when given. */
  breadcrumb?: string;
  /** The title as shown (a shelf names an iteration by its cycle). */
  title: string;
  tint: Record<string, string> | undefined;
  mark: string;
  dragging: boolean;
  checkbox: boolean;
  compact?: boolean;
  actions: CardActions;
}

export const CalendarCard = memo(function CalendarCard({ task, breadcrumb, title, tint, mark, dragging, checkbox, compact, actions }: CalendarCardProps) {
  const classes = ['calendar-card', task.status];
  if (task.archivedAt !== undefined) classes.push('archived');
  if (compact) classes.push('compact');
  if (dragging) classes.push('dragging');
  if (mark) classes.push(mark);
  const titleLine = (
    <div className="card-title" title={task.title} dir="auto">
      {title}
    </div>
  );
  return (
    <article
      className={classes.join(' ')}
      style={tint}
      data-calendar-task-id={task.id}
      tabIndex={0}
      onPointerDown={(event) => actions.onPress(task.id, event)}
      onClick={() => actions.onOpen(task.id)}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
        if (event.key === 'Enter') actions.onOpen(task.id);
        else if ((event.key === 'ArrowLeft' || event.key === 'ArrowRight') && task.due !== undefined) {
          event.preventDefault();
          actions.onShift(task.id, task.due, event.key === 'ArrowLeft' ? -1 : 1);
        }
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        actions.onMenu(task.id, event.clientX, event.clientY, checkbox);
      }}
    >
      {checkbox && (
        <input
          type="checkbox"
          className="task-check"
          data-no-drag
          checked={task.status === 'done'}
          aria-label={tr(task.status === 'done' ? 'reopen-task' : 'mark-as-done')}
          onClick={(event) => event.stopPropagation()}
          onChange={() => actions.onToggle(task.id)}
        />
      )}
      {breadcrumb ? (
        <div className="calendar-card-text">
          <div className="card-breadcrumb">{breadcrumb}</div>
          {titleLine}
        </div>
      ) : (
        // Most cards have no path above the title: a month draws hundreds of them, one box fewer each.
        titleLine
      )}
    </article>
  );
});

/** A day's composer: Enter adds a task with the trimmed title on that day. */
export function DayComposer({ date, label, compact, onCreate }: { date: CalendarDate; label: string; compact?: boolean; onCreate(date: CalendarDate, title: string): void }) {
  const [text, setText] = useState('');
  return (
    <input
      className={compact ? 'calendar-composer compact' : 'calendar-composer'}
      value={text}
      placeholder={compact ? '+' : tr('task')}
      aria-label={tr('new-task-for-value', { date: label })}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' || event.nativeEvent.isComposing || text.trim() === '') return;
        event.preventDefault();
        onCreate(date, text.trim());
        setText('');
      }}
    />
  );
}
