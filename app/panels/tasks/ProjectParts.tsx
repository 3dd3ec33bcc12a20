// Projects in the task tree: the section heading, the group heading and the seam where a group is
// started, the project menu and the project dialogs.
import { useEffect, useRef, useState } from 'react';
import type { Project } from '../../../core/model';
import { tr } from '../../i18n';
import { useShell } from '../shellContext';
import { Dialog } from '../ui/Dialog';
import { Menu, MenuItem } from '../ui/Menu';
import { sectionTint } from './taskTree';

export const SEAM_HOVER_MS = 300;

export interface ProjectHeadingProps {
  project: Project;
  top: number;
  open: boolean;
  mark: string;
  dragging: boolean;
  onToggle(id: string): void;
  onOpenPage(id: string): void;
  onMenu(id: string, x: number, y: number): void;
  onPress?(id: string, event: React.PointerEvent): void;
  suppressClick(): boolean;
}

export function ProjectHeading({ project, top, open, mark, dragging, onToggle, onOpenPage, onMenu, onPress, suppressClick }: ProjectHeadingProps) {
  const classes = ['project-heading'];
  if (mark) classes.push(mark);
  if (dragging) classes.push('dragging');
  return (
    <div
      className={classes.join(' ')}
      style={{ top, ...sectionTint(project) }}
      data-project-id={project.id}
      data-project-drop={project.id}
      role="treeitem"
      aria-level={1}
      aria-expanded={open}
      onPointerDown={onPress ? (event) => onPress(project.id, event) : undefined}
      onClick={() => {
        if (!suppressClick()) onToggle(project.id);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(project.id, event.clientX, event.clientY);
      }}
    >
      <button
        type="button"
        className="disclosure"
        data-no-drag
        aria-label={tr(open ? 'collapse-subtasks' : 'expand-subtasks')}
        title={tr(open ? 'collapse-subtasks' : 'expand-subtasks')}
        onClick={(event) => {
          event.stopPropagation();
          onToggle(project.id);
        }}
      >
        <span aria-hidden="true">{open ? '▾' : '▸'}</span>
      </button>
      <span className="project-name" dir="auto">
        {project.name}
      </span>
      <button
        type="button"
        className="icon-button open-button"
        data-no-drag
        aria-label={tr('open-project-page')}
        title={tr('open-project-page')}
        onClick={(event) => {
          event.stopPropagation();
          onOpenPage(project.id);
        }}
      >
        <span aria-hidden="true">›</span>
      </button>
    </div>
  );
}

/** A name field that finishes on Enter or leaving it (with the trimmed text) and on Escape (with nothing). */
export function NameField({ initial, placeholder, onDone }: { initial: string; placeholder: string; onDone(name: string | null): void }) {
  const finished = useRef(false);
  const finish = (name: string | null) => {
    if (finished.current) return;
    finished.current = true;
    onDone(name === null ? null : name.trim());
  };
  return (
    <input
      className="group-name-field"
      autoFocus
      defaultValue={initial}
      placeholder={placeholder}
      aria-label={placeholder}
      onFocus={(event) => event.target.select()}
      onClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
          event.preventDefault();
          finish(event.currentTarget.value);
        } else if (event.key === 'Escape') {
          event.preventDefault();
          finish(null);
        }
      }}
      onBlur={(event) => finish(event.currentTarget.value)}
    />
  );
}

export interface ProjectGroupHeaderProps {
  name: string;
  folded: boolean;
  top: number;
  /** Whether its name is a field (asked for from its menu). */
  renaming: boolean;
  onToggle(name: string): void;
  onMenu(name: string, x: number, y: number): void;
  onRenameEnd(): void;
}

export function ProjectGroupHeader({ name, folded, top, renaming, onToggle, onMenu, onRenameEnd }: ProjectGroupHeaderProps) {
  const { workspace } = useShell();
  return (
    <div
      className="project-group"
      style={{ top }}
      role="treeitem"
      aria-level={1}
      aria-expanded={!folded}
      onClick={() => {
        if (!renaming) onToggle(name);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(name, event.clientX, event.clientY);
      }}
    >
      <span className="disclosure" aria-hidden="true">
        {folded ? '▸' : '▾'}
      </span>
      {renaming ? (
        <NameField
          initial={name}
          placeholder={tr('project-group-name')}
          onDone={(next) => {
            onRenameEnd();
            if (next !== null && next !== '' && next !== name) workspace.renameProjectGroup(name, next);
          }}
        />
      ) : (
        <span className="group-name" dir="auto">
          {name}
        </span>
      )}
      <span className="group-rule" />
    </div>
  );
}

/**
 * A group's menu. It is drawn by the panel, outside the tree: a row and the scrolled tree contain
 * their own painting, which would clip a menu inside them or place it off its pointer.
 */
export function ProjectGroupMenu({ name, position, onRename, onClose }: { name: string; position: { left: number; top: number }; onRename(): void; onClose(): void }) {
  const { workspace } = useShell();
  return (
    <Menu label={name} onClose={onClose} closeOnAnyKey position={{ left: Math.min(position.left, window.innerWidth - 220), top: position.top }}>
      <MenuItem
        onSelect={() => {
          onClose();
          onRename();
        }}
      >
        {tr('rename')}
      </MenuItem>
      <MenuItem
        onSelect={() => {
          onClose();
          workspace.removeProjectGroup(name);
        }}
      >
        {tr('remove-project-group')}
      </MenuItem>
    </Menu>
  );
}

/** Above a project: resting the pointer here for 300 ms shows "+ New group"; only the chip acts. */
export function ProjectGroupSeam({ projectId, top, asked, onNamingEnd }: { projectId: string; top: number; asked: boolean; onNamingEnd(): void }) {
  const { workspace } = useShell();
  const [chip, setChip] = useState(false);
  const [naming, setNaming] = useState(asked);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  useEffect(() => {
    if (asked) setNaming(true);
  }, [asked]);
  return (
    <div
      className="project-seam"
      style={{ top }}
      data-seam-project={projectId}
      onPointerEnter={(event) => {
        if (event.pointerType !== 'mouse') return;
        timer.current = setTimeout(() => setChip(true), SEAM_HOVER_MS);
      }}
      onPointerLeave={() => {
        if (timer.current) clearTimeout(timer.current);
        if (!naming) setChip(false);
      }}
    >
      {naming ? (
        <NameField
          initial=""
          placeholder={tr('project-group-name')}
          onDone={(name) => {
            setNaming(false);
            setChip(false);
            onNamingEnd();
            if (name) workspace.startProjectGroup(projectId, name);
          }}
        />
      ) : (
        chip && (
          <button type="button" className="seam-chip" onClick={() => setNaming(true)}>
            + {tr('new-group')}
          </button>
        )
      )}
    </div>
  );
}

export function ProjectContextMenu({ projectId, position, onEdit, onStartGroup, onClose }: {
  projectId: string;
  position: { left: number; top: number };
  onEdit(): void;
  /** Touch screens only. */
  onStartGroup?: () => void;
  onClose(): void;
}) {
  const { workspace } = useShell();
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <Menu label={tr('project-name')} onClose={onClose} position={position}>
      <MenuItem onSelect={run(onEdit)}>{tr('rename')}</MenuItem>
      {onStartGroup && <MenuItem onSelect={run(onStartGroup)}>{tr('new-group')}</MenuItem>}
      <MenuItem onSelect={run(() => workspace.archiveProject(projectId))}>{tr('archive-2')}</MenuItem>
      <MenuItem danger onSelect={run(() => workspace.trashProject(projectId))}>
        {tr('move-to-trash')}
      </MenuItem>
    </Menu>
  );
}

export function NewProjectDialog({ onClose, onCreated }: { onClose(): void; onCreated?(id: string): void }) {
  const { workspace } = useShell();
  const [name, setName] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const create = () => {
    if (name.trim() === '') return;
    const project = workspace.createProject({ name: name.trim() });
    onClose();
    onCreated?.(project.id);
  };
  return (
    <Dialog label={tr('new-project')} onClose={onClose} className="task-dialog" initialFocus={field}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          create();
        }}
      >
        <h2>{tr('new-project')}</h2>
        <input ref={field} value={name} placeholder={tr('project-name')} aria-label={tr('project-name')} onChange={(event) => setName(event.target.value)} />
        <div className="dialog-buttons">
          <button type="button" onClick={onClose}>
            {tr('cancel')}
          </button>
          <button type="submit" disabled={name.trim() === ''}>
            {tr('create')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

/** On touch screens the project dialog opens without focusing its name field (no keyboard pops up). */
export function ProjectDialog({ project, touchScreen = false, onClose }: { project: Project; touchScreen?: boolean; onClose(): void }) {
  const { workspace } = useShell();
  const [name, setName] = useState(project.name);
  const [confirming, setConfirming] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const save = () => {
    if (name.trim() === '') return;
    workspace.updateProject(project.id, { name: name.trim() });
    onClose();
  };
  return (
    <Dialog label={project.name} onClose={onClose} className="task-dialog" initialFocus={touchScreen ? 'dialog' : field}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <h2 dir="auto">{project.name}</h2>
        <input ref={field} value={name} placeholder={tr('project-name')} aria-label={tr('project-name')} onChange={(event) => setName(event.target.value)} />
        {confirming && <p className="dialog-hint">{tr('the-project-and-everything-in-it-goes-to-the-trash')}</p>}
        <div className="dialog-buttons">
          <button
            type="button"
            className="danger"
            onClick={() => {
              if (!confirming) {
                setConfirming(true);
                return;
              }
              workspace.trashProject(project.id);
              onClose();
            }}
          >
            {tr(confirming ? 'move-to-trash' : 'delete')}
          </button>
          <button type="button" onClick={onClose}>
            {tr('cancel')}
          </button>
          <button type="submit" disabled={name.trim() === ''}>
            {tr('save')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
