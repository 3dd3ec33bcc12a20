// The workspace's tasks and projects for a view, redrawn after each transaction of the root
// document; the arrays keep their identity while nothing in them changed.
import type { Project, Task } from '../../../core/model';
import { useDocVersion } from '../hooks';
import { useShell } from '../shellContext';
import { recordCopies } from './taskRecords';

export function useTaskRecords(): [readonly Task[], readonly Project[]] {
  const { workspace } = useShell();
  useDocVersion(workspace);
  const copies = recordCopies(workspace);
  return [copies.tasks.all(), copies.projects.all()];
}
