// The task column's remembered expansion, per installation: JSON arrays in the local key-value
// storage, written on every change; unreadable values read as empty, failed writes are ignored.
import { readSetting, writeSetting } from '../layout';

export const OPEN_TASK_BRANCHES_KEY = 'zeku:openTaskBranches';
export const OPEN_PROJECTS_KEY = 'zeku:openProjects';
export const COLLAPSED_PROJECT_GROUPS_KEY = 'zeku:collapsedProjectGroups';

export function readStringSet(key: string): Set<string> {
  const raw = readSetting(key);
  if (raw === null) return new Set();
  try {
    const value: unknown = JSON.parse(raw);
    return new Set(Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);
  } catch {
    return new Set();
  }
}

export function writeStringSet(key: string, value: ReadonlySet<string>): void {
  writeSetting(key, JSON.stringify([...value]));
}
