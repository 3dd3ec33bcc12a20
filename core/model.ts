import type { Id } from './ids';
import type { Timestamp } from './time';

/** A day in the user's local sense, "YYYY-MM-DD", not a moment. */
export type CalendarDate = string;

export interface NotePublication {
  slug: string;
  publishedAt: Timestamp;
  updatedAt: Timestamp;
  contentHash: string;
}

export interface NoteMeta {
  id: Id;
  title: string;
  tags: string[];
  created: Timestamp;
  updated: Timestamp;
  pinned?: boolean;
  pinOrder?: number;
  archived?: boolean;
  deletedAt?: Timestamp;
  openAtEnd?: true;
  typewriter?: true;
  linkedTaskId?: Id;
  published?: NotePublication;
}

export interface NoteVersion {
  id: Id;
  at: Timestamp;
  snapshot: string;
  label?: string;
}

export const TASK_STATUSES = ['todo', 'doing', 'done'] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];
export type TaskKind = 'task' | 'cycle' | 'iteration';

export interface CycleSpec {
  label: string;
  count: number;
}

export interface Task {
  id: Id;
  title: string;
  kind: TaskKind;
  status: TaskStatus;
  prevStatus?: TaskStatus;
  parentId?: Id;
  projectId?: Id;
  order: number;
  created: Timestamp;
  updated: Timestamp;
  completedAt?: Timestamp;
  due?: CalendarDate;
  calendarOrder?: number;
  onBoard?: true;
  kanbanOrder?: number;
  archivedAt?: Timestamp;
  deletedAt?: Timestamp;
  cycle?: CycleSpec;
}

export const PROJECT_COLORS = ['mist-blue', 'mist-green', 'mist-rose', 'mist-amber', 'mist-lilac', 'mist-teal'] as const;
export type ProjectColor = (typeof PROJECT_COLORS)[number];

export interface Project {
  id: Id;
  name: string;
  color: string;
  order: number;
  group?: string;
  archivedAt?: Timestamp;
  deletedAt?: Timestamp;
}

export interface ProjectSection {
  group?: string;
  projects: Project[];
}

/** A change of some fields; a field given as undefined is deleted. The identifier never changes. */
export type Patch<T> = { [K in Exclude<keyof T, 'id'>]?: T[K] | undefined };

export interface Progress {
  done: number;
  total: number;
}

/** Live means neither archived nor trashed. */
export function isLive(record: { archivedAt?: unknown; deletedAt?: unknown }): boolean {
  return record.archivedAt === undefined && record.deletedAt === undefined;
}
