// Copying one workspace's content into another as fresh records. A restore brings content back as
// copies with new identifiers: applying the old snapshot by identity would merge with a server that
// holds later deletions of the same identifiers, and the restored notes would go straight back to
// the trash. A copy has an identifier nobody has heard of, so nothing can delete it again.
import type { Id } from './ids';
import type { NoteMeta, Project, Task } from './model';
import { SCHEMA_VERSION, schemaVersion } from './schema';
import { timestamp, type Timestamp } from './time';
import type { Workspace } from './workspace';

export interface CopyResult {
  /** Old identifier → new identifier, for projects, notes and tasks. */
  ids: Map<Id, Id>;
  skipped: number;
}

/** Called for each item that could not be copied; the copy goes on without it. */
export type SkipReporter = (what: string, id: Id, error: unknown) => void;

export class RestoreCopyError extends Error {
  override readonly name = 'RestoreCopyError';
}

function withoutFields<T extends object, K extends keyof T>(record: T, ...fields: K[]): Omit<T, K> {
  const copy = { ...record };
  for (const field of fields) delete copy[field];
  return copy;
}

/**
 * Copies projects, notes and tasks of `source` into `target` under new identifiers, each item in
 * its own guard: by the time a restore runs the local data is already wiped, so an item that fails
 * is counted and the copy goes on. Projects and notes come before tasks, parents before children,
 * since a reference cannot be rewritten before its target exists. Nothing else of the source is
 * copied: neither version marks nor the document-level settings of its `meta` map.
 */
export function copyWorkspaceInto(
  source: Workspace,
  target: Workspace,
  report: SkipReporter = () => undefined,
  now: Timestamp = timestamp(),
): CopyResult {
  const ids = new Map<Id, Id>();
  let skipped = 0;
  const guarded = (what: string, id: Id, copy: () => void) => {
    try {
      copy();
    } catch (error) {
      skipped += 1;
      report(what, id, error);
    }
  };
  const trashedAt = (record: { deletedAt?: Timestamp }) => (record.deletedAt === undefined ? undefined : now);

  // The copy writes records of this build's shape. An older source gets its own migrations first;
  // the target is marked current before anything lands in it, or the next start would migrate the
  // copy again as if it were old data (and the old board clean-up would take subtasks off the board).
  if (schemaVersion(source) <= SCHEMA_VERSION) source.runMigrations();
  target.runMigrations();

  // A project must be active while its tasks are created; its states are set afterwards.
  const projects = source.listProjects();
  for (const project of projects) {
    guarded('project', project.id, () => {
      const created = target.createProject(withoutFields(project, 'id', 'archivedAt', 'deletedAt'));
      ids.set(project.id, created.id);
    });
  }

  const notes = source.listNotes();
  for (const note of notes) {
    guarded('note', note.id, () => {
      const created = target.createNote({ title: note.title, tags: note.tags, created: note.created });
      ids.set(note.id, created.id);
      const patch: Partial<NoteMeta> = {
        pinned: note.pinned,
        pinOrder: note.pinOrder,
        archived: note.archived,
        openAtEnd: note.openAtEnd,
        typewriter: note.typewriter,
        // A recovered trash item gets a fresh retention window instead of an immediate purge.
        deletedAt: trashedAt(note),
      };
      target.updateNote(created.id, patch);
    });
  }

  // Subtasks cannot nest deeper than one level, so roots first, then every task with a parent.
  const tasks = source.listTasks();
  const ordered = [...tasks.filter((task) => task.parentId === undefined), ...tasks.filter((task) => task.parentId !== undefined)];
  for (const task of ordered) {
    guarded('task', task.id, () => {
      const parentId = task.parentId === undefined ? undefined : ids.get(task.parentId);
      const projectId = task.projectId === undefined ? undefined : ids.get(task.projectId);
      if ((task.parentId !== undefined && parentId === undefined) || (task.projectId !== undefined && projectId === undefined)) {
        throw new RestoreCopyError('Cannot restore a task whose parent or project was not copied');
      }
      const init: Partial<Task> = { ...withoutFields(task, 'id', 'parentId', 'projectId'), deletedAt: trashedAt(task) };
      if (parentId !== undefined) init.parentId = parentId;
      if (projectId !== undefined) init.projectId = projectId;
      ids.set(task.id, target.createTask(init).id);
    });
  }

  for (const project of projects) {
    const copied = ids.get(project.id);
    if (copied === undefined) continue;
    guarded('project', project.id, () => {
      const patch: Partial<Project> = { archivedAt: project.archivedAt, deletedAt: trashedAt(project) };
      target.updateProject(copied, patch);
    });
  }

  for (const note of notes) {
    const copied = ids.get(note.id);
    const task = note.linkedTaskId === undefined ? undefined : ids.get(note.linkedTaskId);
    if (copied === undefined || task === undefined) continue;
    guarded('note', note.id, () => target.updateNote(copied, { linkedTaskId: task }));
  }

  return { ids, skipped };
}
