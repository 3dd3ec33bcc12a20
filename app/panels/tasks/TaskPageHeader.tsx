// The header of a task's page (up, done state, title, due date, note link, cycle) and of a project's page.
import { useEffect, useRef, useState } from 'react';
import { tr } from '../../i18n';
import { useQuery } from '../hooks';
import { useShell } from '../shellContext';
import { CycleDialog } from './TaskDialogs';
import { DatePicker } from '../../calendar/DatePicker';
import type { TreePage } from './taskTree';

/** How long the first press of unlinking waits for the second. */
export const UNLINK_CONFIRM_MS = 5000;

/** A text field saved on every change, following the stored value while not being typed in. */
function LiveField({ value, label, readOnly, title, onSave }: { value: string; label: string; readOnly?: boolean; title?: string; onSave(text: string): void }) {
  const [text, setText] = useState(value);
  const typing = useRef(false);
  useEffect(() => {
    if (!typing.current) setText(value);
  }, [value]);
  return (
    <input
      className="page-title-field"
      dir="auto"
      value={text}
      readOnly={readOnly}
      title={title}
      aria-label={label}
      placeholder={label}
      onFocus={() => (typing.current = true)}
      onBlur={() => {
        typing.current = false;
        setText(value);
      }}
      onChange={(event) => {
        setText(event.target.value);
        onSave(event.target.value);
      }}
    />
  );
}

export function TaskPageHeader({ page, onUp }: { page: Exclude<TreePage, { kind: 'root' }>; onUp(id: string | null): void }) {
  const { workspace } = useShell();
  const up = (
    <button type="button" className="icon-button" aria-label={tr('up-one-level')} title={tr('up-one-level')} onClick={() => onUp(page.kind === 'task' ? (page.task.parentId ?? null) : null)}>
      <span aria-hidden="true">‹</span>
    </button>
  );
  if (page.kind === 'none') {
    return (
      <div className="task-page-header">
        {up}
        <h2 className="page-title">{tr('tasks-without-a-project')}</h2>
      </div>
    );
  }
  if (page.kind === 'project') {
    const { project } = page;
    return (
      <div className="task-page-header" style={{ '--project-tint': `var(--project-${project.color || 'mist-blue'})` } as React.CSSProperties}>
        {up}
        <span className="project-icon" aria-hidden="true">▣</span>
        <LiveField value={project.name} label={tr('project-name')} onSave={(name) => workspace.updateProject(project.id, { name })} />
      </div>
    );
  }
  return <TaskHeader page={page} up={up} />;
}

function TaskHeader({ page, up }: { page: Extract<TreePage, { kind: 'task' }>; up: React.ReactNode }) {
  const { workspace, nav } = useShell();
  const { task } = page;
  const [cycleOpen, setCycleOpen] = useState(false);
  const [confirm, setConfirm] = useState<{ noteId: string; taskId: string } | null>(null);
  const note = useQuery((ws) => (nav.noteId ? ws.getNote(nav.noteId) : undefined), [nav.noteId]);
  const hasChildren = useQuery((ws) => ws.childTasks(task.id).some((t) => t.archivedAt === undefined && t.deletedAt === undefined), [task.id]);
  useEffect(() => {
    if (!confirm) return;
    const timer = setTimeout(() => setConfirm(null), UNLINK_CONFIRM_MS);
    return () => clearTimeout(timer);
  }, [confirm]);
  const linked = note !== undefined && note.linkedTaskId === task.id;
  const armed = confirm !== null && note !== undefined && confirm.noteId === note.id && confirm.taskId === task.id;
  const title = task.title.trim() || tr('untitled');
  const linkTitle = !note ? tr('open-a-note-first') : armed ? tr('press-again-to-unlink') : linked ? tr('unlink-named-note', { title }) : tr('link-named-note', { title });
  const pressLink = () => {
    if (!note) return;
    if (!linked) workspace.updateNote(note.id, { linkedTaskId: task.id });
    else if (armed) {
      workspace.updateNote(note.id, { linkedTaskId: undefined });
      setConfirm(null);
    } else setConfirm({ noteId: note.id, taskId: task.id });
  };
  const canCycle = task.kind === 'cycle' || (task.kind === 'task' && task.parentId === undefined && !hasChildren);
  return (
    <div className="task-page-header">
      {up}
      <input
        type="checkbox"
        className="task-check"
        checked={task.status === 'done'}
        aria-label={tr(task.status === 'done' ? 'reopen-task' : 'mark-as-done')}
        onChange={() => workspace.toggleTaskDone(task.id)}
      />
      <LiveField
        value={task.title}
        label={tr('task-title')}
        readOnly={task.kind === 'iteration'}
        title={task.kind === 'iteration' ? tr('cycle-iterations-cannot-be-renamed') : undefined}
        onSave={(text) => workspace.updateTask(task.id, { title: text })}
      />
      <DatePicker variant="icon" value={task.due} onChange={(due) => workspace.updateTask(task.id, { due: due ?? undefined })} />
      <button
        type="button"
        className="icon-button link-button"
        disabled={!note || task.kind === 'iteration'}
        aria-label={tr(armed ? 'confirm-unlinking' : linked ? 'unlink-note' : 'link-open-note-to-task')}
        aria-pressed={linked}
        title={linkTitle}
        onClick={pressLink}
      >
        <span aria-hidden="true">{armed ? '?' : '🔗'}</span>
      </button>
      {canCycle && (
        <button
          type="button"
          className="icon-button"
          aria-label={tr(task.kind === 'cycle' ? 'configure-cycle' : 'add-iterations')}
          title={tr(task.kind === 'cycle' ? 'configure-cycle' : 'add-iterations')}
          onClick={() => setCycleOpen(true)}
        >
          <span aria-hidden="true">↻</span>
        </button>
      )}
      {cycleOpen && <CycleDialog task={task} onClose={() => setCycleOpen(false)} />}
    </div>
  );
}

