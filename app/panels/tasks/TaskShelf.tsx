// The archive or the trash of tasks: shelved branches and projects in the tree's rows, with
// restore and the next step down instead of open.
import { useMemo, useState, type MouseEvent } from 'react';
import { tr } from '../../i18n';
import { archiveRootsOf, trashRootsOf } from '../../../core/workspace';
import { useTaskRecords } from './useTaskRecords';
import { useShell } from '../shellContext';
import { Icon } from '../ui/icons';
import { IconButton } from '../ui/IconButton';
import { TaskRow } from './TaskRow';
import { shelfRows, type ShelfKind } from './taskShelf';
import { sectionTint } from './taskTree';


export function TaskShelf({ kind, onClose, onHide }: { kind: ShelfKind; onClose(): void; onHide(): void }) {
  const { workspace } = useShell();
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const [tasks, projects] = useTaskRecords();
  const roots = useMemo(() => (kind === 'archive' ? archiveRootsOf(tasks) : trashRootsOf(tasks)), [kind, tasks]);
  const { rows, openable } = useMemo(() => shelfRows({ kind, roots, tasks, projects, query, open }), [kind, roots, tasks, projects, query, open]);
  const anyOpen = openable.some((id) => open.has(id));
  const toggle = (id: string) =>
    setOpen((was) => {
      const next = new Set(was);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  const archive = kind === 'archive';
  const branchActions = (id: string) => (
    <ShelfActions
      archive={archive}
      onRestore={() => (archive ? workspace.unarchiveTask(id) : workspace.restoreTask(id))}
      onRemove={() => (archive ? workspace.trashTask(id) : workspace.purgeTask(id))}
    />
  );
  return (
    <div className="tasks-panel task-shelf" data-testid="task-shelf" data-shelf={kind}>
      <div className="tasks-top">
        <input
          className="tasks-compose"
          type="search"
          value={query}
          placeholder={tr(archive ? 'search-the-archive' : 'search-the-trash')}
          aria-label={tr(archive ? 'search-the-archive' : 'search-the-trash')}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Escape' && query !== '') {
              event.preventDefault();
              setQuery('');
            }
          }}
        />
        <IconButton
          disabled={openable.length === 0}
          pressed={anyOpen}
          label={tr(anyOpen ? 'collapse-all-branches' : 'expand-all-branches')}
          onClick={() => setOpen(anyOpen ? new Set() : new Set(openable))}
        >
          <span aria-hidden="true">{anyOpen ? '⊟' : '⊞'}</span>
        </IconButton>
      </div>
      <div className="tasks-scroll shelf-list" role="tree" aria-label={tr(kind)}>
        {rows.length === 0 && <p className="tasks-empty">{tr(query.trim() !== '' ? 'nothing-found' : archive ? 'archive-is-empty-2' : 'trash-is-empty-2')}</p>}
        {rows.map((row) =>
          row.kind === 'label' ? (
            <div key={row.key} className="tree-label">
              {tr('tasks-without-a-project')}
            </div>
          ) : row.kind === 'project' ? (
            <div
              key={row.key}
              className={row.shelved ? 'project-heading' : 'project-heading faded'}
              style={sectionTint(row.project)}
              data-shelf-project-id={row.project.id}
              onClick={() => row.hasTasks && toggle(row.project.id)}
            >
              <span className="disclosure" aria-hidden="true" style={{ visibility: row.hasTasks ? 'visible' : 'hidden' }}>
                {row.open ? '▾' : '▸'}
              </span>
              <span className="project-name" dir="auto">
                {row.project.name}
              </span>
              {row.shelved && (
                <ShelfActions
                  archive={archive}
                  onRestore={() => (archive ? workspace.unarchiveProject(row.project.id) : workspace.restoreProject(row.project.id))}
                  onRemove={() => (archive ? workspace.trashProject(row.project.id) : workspace.purgeProject(row.project.id))}
                />
              )}
            </div>
          ) : (
            <TaskRow
              key={row.key}
              task={row.task}
              depth={row.depth}
              top={0}
              hasChildren={row.hasChildren}
              open={row.open}
              dimmed={row.dimmed}
              progress={null}
              mark=""
              dragging={false}
              shelf
              actions={row.first ? branchActions(row.task.id) : undefined}
              onToggle={toggle}
            />
          ),
        )}
      </div>
      <div className="tasks-shelves">
        <button type="button" className="shelf-button" onClick={onClose}>
          <span aria-hidden="true">‹</span> {tr('back-to-tasks')}
        </button>
        <IconButton label={tr('hide-tasks')} onClick={onHide}>
          <span aria-hidden="true">›</span>
        </IconButton>
      </div>
    </div>
  );
}

/** Restore, and the step further out: to the trash from the archive, for good from the trash. */
function ShelfActions({ archive, onRestore, onRemove }: { archive: boolean; onRestore(): void; onRemove(): void }) {
  // The row itself opens and closes on a click.
  const only = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <span className="row-actions" data-no-drag>
      <IconButton label={tr(archive ? 'restore-branch-from-archive' : 'restore-branch')} onClick={only(onRestore)}>
        <span aria-hidden="true">↺</span>
      </IconButton>
      <IconButton className={archive ? undefined : 'danger'} label={tr(archive ? 'move-to-trash' : 'delete-branch-permanently')} onClick={only(onRemove)}>
        {archive ? <Icon name="trash" /> : <span aria-hidden="true">×</span>}
      </IconButton>
    </span>
  );
}
