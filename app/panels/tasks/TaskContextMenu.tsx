// The one task menu of the tree, the board and the calendar, with its rename and cycle dialogs.
import { useState } from 'react';
import { isLive, type Task } from '../../../core/model';
import { tr } from '../../i18n';
import { useQuery } from '../hooks';
import { useShell } from '../shellContext';
import { Menu, MenuItem } from '../ui/Menu';
import { CycleDialog, RenameTaskDialog } from './TaskDialogs';
import { DatePicker } from '../../calendar/DatePicker';

const MENU_WIDTH = 228;
const MENU_HEIGHT = 252;

/** A context menu's place, kept on screen. */
export function taskMenuPlace(x: number, y: number): { left: number; top: number } {
  return { left: Math.max(8, Math.min(x, window.innerWidth - MENU_WIDTH)), top: Math.max(8, Math.min(y, window.innerHeight - MENU_HEIGHT)) };
}

export interface TaskContextMenuProps {
  taskId: string;
  position: { left: number; top: number };
  showRemoveDate?: boolean;
  showMarkDone?: boolean;
  onClose(): void;
}

export function TaskContextMenu({ taskId, position, showRemoveDate, showMarkDone, onClose }: TaskContextMenuProps) {
  const { workspace } = useShell();
  const [dialog, setDialog] = useState<'rename' | 'cycle' | null>(null);
  const task = useQuery((ws) => ws.getTask(taskId), [taskId]);
  const liveChildren = useQuery((ws) => ws.childTasks(taskId).filter(isLive).length, [taskId]);
  if (!task) return null;
  if (dialog === 'rename') return <RenameTaskDialog task={task} onClose={onClose} />;
  if (dialog === 'cycle') return <CycleDialog task={task} onClose={onClose} />;
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  const canCycle = task.kind === 'cycle' || (task.kind === 'task' && task.parentId === undefined && liveChildren === 0);
  return (
    <Menu label={tr('task-actions')} onClose={onClose} position={position} className="task-menu">
      {showMarkDone && (
        <MenuItem onSelect={run(() => workspace.toggleTaskDone(task.id))}>{tr(task.status === 'done' ? 'reopen-task' : 'mark-as-done')}</MenuItem>
      )}
      {task.kind !== 'iteration' && <MenuItem onSelect={() => setDialog('rename')}>{tr('rename')}</MenuItem>}
      <DatePicker variant="menu" preferAbove value={task.due} onChange={(due) => run(() => workspace.updateTask(task.id, { due: due ?? undefined }))()} />
      {showRemoveDate && task.due !== undefined && <MenuItem onSelect={run(() => workspace.updateTask(task.id, { due: undefined }))}>{tr('remove-date')}</MenuItem>}
      {canCycle && <MenuItem onSelect={() => setDialog('cycle')}>{tr(task.kind === 'cycle' ? 'configure-iterations' : 'add-iterations')}</MenuItem>}
      {task.onBoard === true ? (
        <MenuItem onSelect={run(() => workspace.removeFromBoard(task.id))}>{tr('remove-from-board')}</MenuItem>
      ) : (
        <MenuItem onSelect={run(() => workspace.addToBoard(task.id, task.status))}>{tr('kanban')}</MenuItem>
      )}
      <hr className="menu-divider" />
      <MenuItem onSelect={run(() => workspace.archiveTask(task.id))}>{tr('archive-2')}</MenuItem>
      <MenuItem danger onSelect={run(() => workspace.trashTask(task.id))}>
        {tr('delete')}
      </MenuItem>
    </Menu>
  );
}
