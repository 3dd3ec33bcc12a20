import type { WorkspaceDoc } from './document';
import { ulid, type Id } from './ids';
import { isLive, PROJECT_COLORS, type Patch, type Progress, type Project, type ProjectSection, type Task } from './model';
import { byOrder, orderAtEnd } from './order';
import * as groups from './projectGroups';
import { countDone } from './progress';
import { allRecords, definedFields, readRecord, recordById, recordMap, writeFields } from './records';
import { removeTasks } from './taskLifecycle';
import { updateTask } from './tasks';
import { timestamp, type Timestamp } from './time';

export const DEFAULT_PROJECT_NAME = 'Project';

/**
 * The colour used least by projects outside the trash, picked at random among equals: neighbouring
 * projects stay apart, and repeats spread once there are more projects than colours.
 */
export function leastUsedColor(projects: readonly Project[], random: () => number = Math.random): string {
  const counts = new Map<string, number>(PROJECT_COLORS.map((color) => [color, 0]));
  for (const project of projects) {
    const count = counts.get(project.color);
    if (project.deletedAt === undefined && count !== undefined) counts.set(project.color, count + 1);
  }
  const least = Math.min(...counts.values());
  const candidates = PROJECT_COLORS.filter((color) => counts.get(color) === least);
  return candidates[Math.floor(random() * candidates.length)] ?? PROJECT_COLORS[0];
}

export function getProject(ws: WorkspaceDoc, id: Id): Project | undefined {
  return recordById<Project>(ws.projects, id);
}

export function listProjects(ws: WorkspaceDoc): Project[] {
  return allRecords<Project>(ws.projects).sort(byOrder);
}

export function createProject(ws: WorkspaceDoc, init: Partial<Project> = {}): Project {
  const all = listProjects(ws);
  const project: Project = {
    ...definedFields(init),
    id: init.id ?? ulid(),
    name: init.name?.trim() || DEFAULT_PROJECT_NAME,
    color: init.color ?? leastUsedColor(all),
    order: init.order ?? orderAtEnd(all),
  };
  ws.transact(() => ws.projects.set(project.id, recordMap(project)));
  return getProject(ws, project.id) as Project;
}

export function updateProject(ws: WorkspaceDoc, id: Id, patch: Patch<Project>): void {
  const map = ws.projects.get(id);
  if (map) ws.transact(() => writeFields(map, patch));
}

/** Every task of the project in any state, sorted with `byOrder`. */
export function projectTasks(ws: WorkspaceDoc, projectId: Id): Task[] {
  const tasks: Task[] = [];
  ws.tasks.forEach((map) => {
    if (map.get('projectId') === projectId) tasks.push(readRecord<Task>(map));
  });
  return tasks.sort(byOrder);
}

export function projectProgress(ws: WorkspaceDoc, projectId: Id): Progress {
  return countDone(projectTasks(ws, projectId).filter(isLive));
}

/** Sets or clears one field on the project and every task of it, with one timestamp for all. */
function cascade(ws: WorkspaceDoc, id: Id, field: 'archivedAt' | 'deletedAt', value: Timestamp | undefined): void {
  const map = ws.projects.get(id);
  if (!map) return;
  const tasks = projectTasks(ws, id);
  ws.transact(() => {
    writeFields(map, { [field]: value });
    for (const task of tasks) updateTask(ws, task.id, { [field]: value });
  });
}

export function archiveProject(ws: WorkspaceDoc, id: Id): void {
  cascade(ws, id, 'archivedAt', timestamp());
}

export function unarchiveProject(ws: WorkspaceDoc, id: Id): void {
  cascade(ws, id, 'archivedAt', undefined);
}

export function trashProject(ws: WorkspaceDoc, id: Id): void {
  cascade(ws, id, 'deletedAt', timestamp());
}

/** Brings back every task of the project, also those trashed on their own before it. */
export function restoreProject(ws: WorkspaceDoc, id: Id): void {
  cascade(ws, id, 'deletedAt', undefined);
}

/** Deletes a trashed project with all its tasks for good. */
export function purgeProject(ws: WorkspaceDoc, id: Id): void {
  const project = getProject(ws, id);
  if (!project || project.deletedAt === undefined) return;
  const ids = projectTasks(ws, id).map((task) => task.id);
  ws.transact(() => {
    removeTasks(ws, ids);
    ws.projects.delete(id);
  });
}

export function projectSections(ws: WorkspaceDoc): ProjectSection[] {
  return groups.projectSections(listProjects(ws));
}

/** Stores the sections as shown, so stored order and group order can never drift apart. */
function writeSections(ws: WorkspaceDoc, sections: ProjectSection[] | null): void {
  if (!sections) return;
  ws.transact(() => {
    for (const { id, order, group } of groups.sectionPlacements(sections)) {
      const map = ws.projects.get(id);
      if (map) writeFields(map, { order, group });
    }
  });
}

export function startProjectGroup(ws: WorkspaceDoc, projectId: Id, name: string): void {
  writeSections(ws, groups.startProjectGroup(projectSections(ws), projectId, name));
}

export function moveProjectTo(ws: WorkspaceDoc, projectId: Id, targetId: Id, position: groups.ProjectPosition): void {
  writeSections(ws, groups.moveProjectTo(projectSections(ws), projectId, targetId, position));
}

export function renameProjectGroup(ws: WorkspaceDoc, from: string, to: string): void {
  writeSections(ws, groups.renameProjectGroup(projectSections(ws), from, to));
}

export function removeProjectGroup(ws: WorkspaceDoc, name: string): void {
  writeSections(ws, groups.removeProjectGroup(projectSections(ws), name));
}
