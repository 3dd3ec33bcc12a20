// The archive or the trash of tasks: shelved branches and projects in the tree's rows, with
// restore and the next step down instead of open.
import { useMemo, useState } from 'react';
import { tr } from '../../i18n';
import { archiveRootsOf, trashRootsOf } from '../../../core/workspace';
import { useTaskRecords } from './useTaskRecords';
import { useShell } from '../shellContext';
import { Icon } from '../ui/icons';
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
    <span className="row-actions" data-no-drag>
      <button
        type="button"
        className="icon-button"
        aria-label={tr(archive ? 'restore-branch-from-archive' : 'restore-branch')}
        title={tr(archive ? 'restore-branch-from-archive' : 'restore-branch')}
        onClick={(event) => {
          event.stopPropagation();
          if (archive) workspace.unarchiveTask(id);
          else workspace.restoreTask(id);
        }}
      >
        <span aria-hidden="true">↺</span>
      </button>
      {archive ? (
        <button type="button" className="icon-button" aria-label={tr('move-to-trash')} title={tr('move-to-trash')} onClick={(event) => {
          event.stopPropagation();
          workspace.trashTask(id);
        }}>
          <Icon name="trash" />
        </button>
      ) : (
        <button type="button" className="icon-button danger" aria-label={tr('delete-branch-permanently')} title={tr('delete-branch-permanently')} onClick={(event) => {
          event.stopPropagation();
          workspace.purgeTask(id);
        }}>
          <span aria-hidden="true">×</span>
        </button>
      )}
    </span>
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
        <button
          type="button"
          className="icon-button"
          disabled={openable.length === 0}
          aria-pressed={anyOpen}
          aria-label={tr(anyOpen ? 'collapse-all-branches' : 'expand-all-branches')}
          title={tr(anyOpen ? 'collapse-all-branches' : 'expand-all-branches')}
          onClick={() => setOpen(anyOpen ? new Set() : new Set(openable))}
        >
          <span aria-hidden="true">{anyOpen ? '⊟' : '⊞'}</span>
        </button>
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
                <span className="row-actions">
                  <button type="button" className="icon-button" aria-label={tr(archive ? 'restore-branch-from-archive' : 'restore-branch')} title={tr(archive ? 'restore-branch-from-archive' : 'restore-branch')} onClick={(event) => {
                    event.stopPropagation();
                    if (archive) workspace.unarchiveProject(row.project.id);
                    else workspace.restoreProject(row.project.id);
                  }}>
                    <span aria-hidden="true">↺</span>
                  </button>
                  <button type="button" className={archive ? 'icon-button' : 'icon-button danger'} aria-label={tr(archive ? 'move-to-trash' : 'delete-branch-permanently')} title={tr(archive ? 'move-to-trash' : 'delete-branch-permanently')} onClick={(event) => {
                    event.stopPropagation();
                    if (archive) workspace.trashProject(row.project.id);
                    else workspace.purgeProject(row.project.id);
                  }}>
                    {archive ? <Icon name="trash" /> : <span aria-hidden="true">×</span>}
                  </button>
                </span>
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
        <button type="button" className="icon-button" aria-label={tr('hide-tasks')} title={tr('hide-tasks')} onClick={onHide}>
          <span aria-hidden="true">›</span>
        </button>
      </div>
    </div>
  );
}

