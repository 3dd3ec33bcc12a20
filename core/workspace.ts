import type * as Y from 'yjs';
import * as board from './board';
import * as calendar from './calendarProjection';
import * as cycles from './cycles';
import * as reminder from './dailyReminder';
import { openWorkspaceDoc, type WorkspaceDoc } from './document';
import type { Id } from './ids';
import type { CalendarDate, CycleSpec, NoteMeta, NoteVersion, Patch, Progress, Project, ProjectSection, Task, TaskStatus } from './model';
import * as noteTags from './noteTags';
import * as notes from './notes';
import * as versions from './noteVersions';
import * as progress from './progress';
import type { ProjectPosition } from './projectGroups';
import type { Place, Slot } from './projectionOrder';
import * as projects from './projects';
import * as reserved from './reservedTags';
import * as schema from './schema';
import * as taskDates from './taskDates';
import { installTaskGraphRepair } from './taskGraphRepair';
import * as lifecycle from './taskLifecycle';
import * as moves from './taskMoves';
import * as tasks from './tasks';
import type { RecordMap } from './records';

export * from './model';
export type { Id } from './ids';
export type { Timestamp } from './time';
export { LOCAL_ORIGIN, type WorkspaceDoc } from './document';
export { SCHEMA_VERSION, SchemaTooNewError, type MigrationResult } from './schema';
export { NOTE_TRASH_RETENTION_MS, type NoteInit, isActiveNote } from './notes';
export { tagIsUnder } from './noteTags';
export { RESERVED_TAG_DEFAULTS, type ReservedTagKind } from './reservedTags';
export { NOTE_VERSION_LIMIT } from './noteVersions';
export { DAILY_REMINDER_CHARACTER_LIMIT, clampDailyReminder } from './dailyReminder';
export { TaskRuleError } from './tasks';
export { TASK_TRASH_RETENTION_MS, COMPLETED_BRANCH_ARCHIVE_AFTER_MS, archiveRootsOf, trashRootsOf } from './taskLifecycle';
export { MAX_CYCLE_ITERATIONS } from './cycles';
export { TASK_GRAPH_REPAIR_ORIGIN } from './taskGraphRepair';
export { compareKanbanProjection, compareCalendarProjection, type Slot, type Place } from './projectionOrder';
export type { ProjectPosition } from './projectGroups';

/**
 * The one object per open space: it wraps the root document and offers every read and change of
 * the space's content. Reads return plain copies; every change is one transaction.
 */
export class Workspace implements WorkspaceDoc {
  readonly doc: Y.Doc;
  readonly meta: Y.Map<unknown>;
  readonly notes: Y.Map<RecordMap>;
  readonly bodies: Y.Map<Y.Doc>;
  readonly tasks: Y.Map<RecordMap>;
  readonly projects: Y.Map<RecordMap>;
  readonly canvases: Y.Map<RecordMap>;
  readonly versions: Y.Map<Y.Array<RecordMap>>;
  readonly transact: <T>(fn: () => T) => T;

  constructor(spaceId: string = 'default') {
    const root = openWorkspaceDoc(spaceId);
    this.doc = root.doc;
    this.meta = root.meta;
    this.notes = root.notes;
    this.bodies = root.bodies;
    this.tasks = root.tasks;
    this.projects = root.projects;
    this.canvases = root.canvases;
    this.versions = root.versions;
    this.transact = root.transact;
    installTaskGraphRepair(this);
  }

  get schemaVersion(): number {
    return schema.schemaVersion(this);
  }

  runMigrations(): schema.MigrationResult {
    return schema.runMigrations(this);
  }

  destroy(): void {
    this.doc.destroy();
  }

  // Notes

  createNote(init?: notes.NoteInit): NoteMeta {
    return notes.createNote(this, init);
  }
  getNote(id: Id): NoteMeta | undefined {
    return notes.getNote(this, id);
  }
  listNotes(): NoteMeta[] {
    return notes.listNotes(this);
  }
  updateNote(id: Id, patch: Patch<NoteMeta>): void {
    notes.updateNote(this, id, patch);
  }
  noteBody(id: Id): Y.Doc {
    return notes.noteBody(this, id);
  }
  noteText(id: Id): Y.Text {
    return notes.noteText(this, id);
  }
  pinnedNotes(): NoteMeta[] {
    return notes.pinnedNotes(this);
  }
  pinNote(id: Id): void {
    notes.pinNote(this, id);
  }
  unpinNote(id: Id): void {
    notes.unpinNote(this, id);
  }
  movePinnedNote(id: Id, beforeId?: Id | null): boolean {
    return notes.movePinnedNote(this, id, beforeId);
  }
  archiveNote(id: Id): void {
    notes.setNoteArchived(this, id, true);
  }
  unarchiveNote(id: Id): void {
    notes.setNoteArchived(this, id, false);
  }
  trashNote(id: Id): void {
    notes.setNoteTrashed(this, id, true);
  }
  restoreNote(id: Id): void {
    notes.setNoteTrashed(this, id, false);
  }
  purgeNote(id: Id): void {
    notes.purgeNote(this, id);
  }
  expiredNotes(maxAgeMs?: number): Id[] {
    return notes.expiredNotes(this, maxAgeMs);
  }
  purgeExpiredNotes(maxAgeMs?: number, keep?: ReadonlySet<Id>): Id[] {
    return notes.purgeExpiredNotes(this, maxAgeMs, keep);
  }
  setNoteOpenAtEnd(id: Id, on: boolean): void {
    notes.setNoteFlag(this, id, 'openAtEnd', on);
  }
  setNoteTypewriter(id: Id, on: boolean): void {
    notes.setNoteFlag(this, id, 'typewriter', on);
  }

  // Tags across notes, reserved tags, decks and templates

  renameTagPath(from: string, to: string): number {
    return noteTags.renameTagPath(this, from, to);
  }
  removeTagPath(path: string): number {
    return noteTags.removeTagPath(this, path);
  }
  reservedTag(kind: reserved.ReservedTagKind): string {
    return reserved.reservedTag(this, kind);
  }
  isReservedTag(path: string): boolean {
    return reserved.isReservedTag(this, path);
  }
  renameReservedTag(kind: reserved.ReservedTagKind, name: string): boolean {
    return reserved.renameReservedTag(this, kind, name);
  }
  isDeckNote(note: { tags?: readonly string[] }): boolean {
    return reserved.isDeckNote(this, note);
  }
  setNoteDeck(id: Id, deck: boolean): void {
    reserved.setNoteDeck(this, id, deck);
  }
  deckNotes(): NoteMeta[] {
    return reserved.deckNotes(this);
  }
  templateNotes(): NoteMeta[] {
    return reserved.templateNotes(this);
  }

  // Note versions and the daily reminder

  noteVersions(noteId: Id): NoteVersion[] {
    return versions.noteVersions(this, noteId);
  }
  addNoteVersion(noteId: Id, snapshot: string, label?: string, limit?: number): NoteVersion | undefined {
    return versions.addNoteVersion(this, noteId, snapshot, label, limit);
  }
  labelNoteVersion(noteId: Id, versionId: Id, label: string): boolean {
    return versions.labelNoteVersion(this, noteId, versionId, label);
  }
  dailyReminder(): string {
    return reminder.dailyReminder(this);
  }
  setDailyReminder(text: string): string {
    return reminder.setDailyReminder(this, text);
  }

  // Tasks

  createTask(init?: Partial<Task>): Task {
    return tasks.createTask(this, init);
  }
  getTask(id: Id): Task | undefined {
    return tasks.getTask(this, id);
  }
  listTasks(): Task[] {
    return tasks.listTasks(this);
  }
  updateTask(id: Id, patch: Patch<Task>): void {
    tasks.updateTask(this, id, patch);
  }
  childTasks(parentId?: Id | null): Task[] {
    return tasks.childTasks(this, parentId);
  }
  isDescendant(id: Id, ancestorId: Id): boolean {
    return tasks.isDescendant(this, id, ancestorId);
  }
  moveTask(id: Id, parentId?: Id | null, beforeId?: Id | null, projectId?: Id | null): boolean {
    return moves.moveTask(this, id, parentId, beforeId, projectId);
  }
  moveTaskToProject(id: Id, projectId: Id | null | undefined): boolean {
    return moves.moveTaskToProject(this, id, projectId);
  }
  convertToCycle(id: Id, shape: CycleSpec): boolean {
    return cycles.convertToCycle(this, id, shape);
  }
  updateCycle(id: Id, shape: CycleSpec): boolean {
    return cycles.updateCycle(this, id, shape);
  }
  taskProgress(id: Id): Progress {
    return progress.taskProgress(this, id);
  }
  archiveTask(id: Id): void {
    lifecycle.archiveTask(this, id);
  }
  unarchiveTask(id: Id): void {
    lifecycle.unarchiveTask(this, id);
  }
  trashTask(id: Id): void {
    lifecycle.trashTask(this, id);
  }
  restoreTask(id: Id): void {
    lifecycle.restoreTask(this, id);
  }
  purgeTask(id: Id): void {
    lifecycle.purgeTask(this, id);
  }
  archiveCompletedBranches(maxAgeMs?: number): number {
    return lifecycle.archiveCompletedBranches(this, maxAgeMs);
  }
  trashRoots(): Task[] {
    return lifecycle.trashRoots(this);
  }
  archiveRoots(): Task[] {
    return lifecycle.archiveRoots(this);
  }
  purgeExpiredTasks(maxAgeMs?: number): void {
    lifecycle.purgeExpiredTasks(this, maxAgeMs);
  }
  migrateTaskDates(): number {
    return taskDates.migrateTaskDates(this);
  }

  // Projects

  createProject(init?: Partial<Project>): Project {
    return projects.createProject(this, init);
  }
  getProject(id: Id): Project | undefined {
    return projects.getProject(this, id);
  }
  listProjects(): Project[] {
    return projects.listProjects(this);
  }
  projectTasks(projectId: Id): Task[] {
    return projects.projectTasks(this, projectId);
  }
  updateProject(id: Id, patch: Patch<Project>): void {
    projects.updateProject(this, id, patch);
  }
  projectProgress(projectId: Id): Progress {
    return projects.projectProgress(this, projectId);
  }
  archiveProject(id: Id): void {
    projects.archiveProject(this, id);
  }
  unarchiveProject(id: Id): void {
    projects.unarchiveProject(this, id);
  }
  trashProject(id: Id): void {
    projects.trashProject(this, id);
  }
  restoreProject(id: Id): void {
    projects.restoreProject(this, id);
  }
  purgeProject(id: Id): void {
    projects.purgeProject(this, id);
  }
  projectSections(): ProjectSection[] {
    return projects.projectSections(this);
  }
  startProjectGroup(projectId: Id, name: string): void {
    projects.startProjectGroup(this, projectId, name);
  }
  moveProjectTo(projectId: Id, targetId: Id, position: ProjectPosition): void {
    projects.moveProjectTo(this, projectId, targetId, position);
  }
  renameProjectGroup(from: string, to: string): void {
    projects.renameProjectGroup(this, from, to);
  }
  removeProjectGroup(name: string): void {
    projects.removeProjectGroup(this, name);
  }

  // Board and calendar projections

  kanbanTasks(): Task[] {
    return board.kanbanTasks(this);
  }
  addToBoard(id: Id, status: TaskStatus, slot?: Slot): boolean {
    return board.addToBoard(this, id, status, slot);
  }
  removeFromBoard(id: Id): void {
    board.removeFromBoard(this, id);
  }
  moveKanbanTask(id: Id, status: TaskStatus, at?: Place): boolean {
    return board.moveKanbanTask(this, id, status, at);
  }
  setTaskStatus(id: Id, status: TaskStatus): void {
    board.setTaskStatus(this, id, status);
  }
  toggleTaskDone(id: Id): void {
    board.toggleTaskDone(this, id);
  }
  calendarTasks(): Task[] {
    return calendar.calendarTasks(this);
  }
  leafTasks(): Task[] {
    return calendar.leafTasks(this);
  }
  calendarUnscheduledTasks(): Task[] {
    return calendar.calendarUnscheduledTasks(this);
  }
  moveCalendarTask(id: Id, date: CalendarDate, at?: Place): boolean {
    return calendar.moveCalendarTask(this, id, date, at);
  }
}
