// The rename and cycle dialogs, opened from the shared task menu and the task page.
import { useRef, useState } from 'react';
import type { Task } from '../../../core/model';
import { tr } from '../../i18n';
import { useShell } from '../shellContext';
import { Dialog } from '../ui/Dialog';
import { cycleDraftValid, typedCycleCount, type CycleDraft } from './taskFormat';

export function RenameTaskDialog({ task, onClose }: { task: Task; onClose(): void }) {
  const { workspace } = useShell();
  const [text, setText] = useState(task.title);
  const field = useRef<HTMLTextAreaElement>(null);
  const save = () => {
    if (text.trim() === '') return;
    workspace.updateTask(task.id, { title: text.trim() });
    onClose();
  };
  return (
    <Dialog label={tr('rename')} onClose={onClose} className="task-dialog" initialFocus={field}>
      <h2>{tr('rename')}</h2>
      <textarea
        ref={field}
        rows={3}
        value={text}
        onFocus={(event) => event.target.select()}
        onChange={(event) => setText(event.target.value.replace(/\r?\n/g, ' '))}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
            event.preventDefault();
            save();
          }
        }}
      />
      <div className="dialog-buttons">
        <button type="button" onClick={onClose}>
          {tr('cancel')}
        </button>
        <button type="button" disabled={text.trim() === ''} onClick={save}>
          {tr('save')}
        </button>
      </div>
    </Dialog>
  );
}

/** The dialog's starting values: the cycle's own, else its live iterations counted, else Set × 10. */
function cycleDefaults(task: Task, liveIterations: number): CycleDraft {
  if (task.kind !== 'cycle') return { label: tr('set'), count: '10' };
  if (task.cycle) return { label: task.cycle.label, count: String(task.cycle.count) };
  return { label: tr('repeat'), count: String(Math.max(1, liveIterations)) };
}

export function CycleDialog({ task, onClose }: { task: Task; onClose(): void }) {
  const { workspace } = useShell();
  const existing = task.kind === 'cycle';
  const live = workspace.childTasks(task.id).filter((t) => t.kind === 'iteration' && t.archivedAt === undefined && t.deletedAt === undefined).length;
  const [draft, setDraft] = useState<CycleDraft>(() => cycleDefaults(task, live));
  const [refused, setRefused] = useState(false);
  const labelField = useRef<HTMLInputElement>(null);
  const valid = cycleDraftValid(draft);
  const submit = () => {
    const count = typedCycleCount(draft);
    if (!valid || count === null) return;
    const cycle = { label: draft.label.trim(), count };
    const done = existing ? workspace.updateCycle(task.id, cycle) : workspace.convertToCycle(task.id, cycle);
    if (done) onClose();
    else setRefused(true);
  };
  const hint = refused
    ? tr('cant-remove-iterations-already-used')
    : valid
      ? tr('this-will-make-value', { label: draft.label.trim(), count: typedCycleCount(draft)! })
      : tr('fill-in-the-repeat-label');
  const heading = `${tr(existing ? 'configure-cycle' : 'add-iterations')}: «${task.title}»`;
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
      event.preventDefault();
      submit();
    }
  };
  return (
    <Dialog label={heading} onClose={onClose} className="task-dialog cycle-dialog" initialFocus={labelField}>
      <h2>{heading}</h2>
      <label>
        {tr('repeat-label')}
        <input
          ref={labelField}
          value={draft.label}
          placeholder={tr('set')}
          onFocus={(event) => event.target.select()}
          onChange={(event) => {
            setRefused(false);
            setDraft({ ...draft, label: event.target.value });
          }}
          onKeyDown={onKeyDown}
        />
      </label>
      <label>
        {tr('how-many')}
        <input
          type="number"
          min={1}
          max={500}
          value={draft.count}
          onChange={(event) => {
            setRefused(false);
            setDraft({ ...draft, count: event.target.value });
          }}
          onKeyDown={onKeyDown}
        />
      </label>
      <p className="dialog-hint" role="status">
        {hint}
      </p>
      <div className="dialog-buttons">
        <button type="button" onClick={onClose}>
          {tr('cancel')}
        </button>
        <button type="button" disabled={!valid} onClick={submit}>
          {tr(existing ? 'save' : 'make-it')}
        </button>
      </div>
    </Dialog>
  );
}
