// Seeding tasks for browser tests and the tasks benchmark through the workspace's own operations,
// and reading back what they stored.
import type { Patch, Task } from '../../core/model';
import { rootPersistenceBarrier, workspace } from '../store';

export interface TaskSeedHook {
  /** Creates the tasks in order; resolves with their ids once they are durable. */
  create(inits: Partial<Task>[]): Promise<string[]>;
  update(id: string, patch: Patch<Task>): Promise<void>;
  /** The stored task with this title, if any. */
  byTitle(title: string): Task | null;
}

export const taskSeed: TaskSeedHook = {
  async create(inits) {
    const ids = workspace.transact(() => inits.map((init) => workspace.createTask(init).id));
    await rootPersistenceBarrier();
    return ids;
  },
  async update(id, patch) {
    workspace.updateTask(id, patch);
    await rootPersistenceBarrier();
  },
  byTitle: (title) => workspace.listTasks().find((task) => task.title === title) ?? null,
};
