// The workspace's tasks and projects for a view, redrawn after each transaction of the root
// document; the arrays keep their identity while nothing in them changed.
import { useMemo, useRef } from 'react';
import type { Project, Task } from '../../../core/model';
import { useDocVersion } from '../hooks';
import { useShell } from '../shellContext';
import { recordCopies } from './taskRecords';
import { taskForest, type TaskForest } from './taskForest';

export function useTaskRecords(): [readonly Task[], readonly Project[]] {
  const { workspace } = useShell();
  useDocVersion(workspace);
  const copies = recordCopies(workspace);
  return [copies.tasks.all(), copies.projects.all()];
}

/** The live forest of the records, each one made from the one before (see `taskForest`). */
export function useTaskForest(tasks: readonly Task[]): TaskForest {
  const last = useRef<TaskForest | undefined>(undefined);
  return useMemo(() => (last.current = taskForest(tasks, last.current)), [tasks]);
}
