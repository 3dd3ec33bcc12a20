// Checkbox lines of a note, changed through a temporary lease of its body. The follow-up (title and
// index) runs while the lease still holds the body: after the lease the body reads as unloaded.
import type { Id } from '../core/ids';
import { isLive, type Task } from '../core/model';
import { parseMarkdownTasks, removeMarkdownTaskLines, replaceSharedText, selectMarkdownTasks, type MarkdownTaskItem } from '../core/taskMarkdown';
import { LOCAL_ORIGIN } from '../core/document';
import { syncNoteMeta } from './noteMeta';
import { withNoteBody, workspace } from './store';

const TOGGLE = /^([ \t]*[-*+]\s+\[)([ xX])(\])/;

/** False when the line is gone or no longer a checkbox (the note may have changed elsewhere). */
export function toggleMarkdownTask(noteId: Id, line: number): Promise<boolean> {
  if (!workspace.getNote(noteId)) return Promise.resolve(false);
  return withNoteBody(noteId, async (text) => {
    const source = text.toString();
    const lines = source.split('\n');
    const target = lines[line];
    if (target === undefined) return false;
    const match = TOGGLE.exec(target);
    if (!match) return false;
    let offset = 0;
    for (let i = 0; i < line; i++) offset += (lines[i] ?? '').length + 1;
    const at = offset + (match[1] ?? '').length;
    const next = match[2] === ' ' ? 'x' : ' ';
    text.doc?.transact(() => {
      text.delete(at, 1);
      text.insert(at, next);
    }, LOCAL_ORIGIN);
    await syncNoteMeta(noteId, text.toString());
    return true;
  });
}

function rootParent(noteId: Id): Task | undefined {
  const linked = workspace.getNote(noteId)?.linkedTaskId;
  const task = linked === undefined ? undefined : workspace.getTask(linked);
  return task && task.kind === 'task' && isLive(task) ? task : undefined;
}

/**
 * Whether every item can be created where it would go. Checked before the first write, because a
 * refusal in the middle would leave tasks created without their lines removed.
 */
function fitsTaskTree(items: readonly MarkdownTaskItem[], parent: Task | undefined): boolean {
  // A subtask cannot contain another subtask: a root may hold one level below it.
  const rootDepth = parent ? (parent.parentId !== undefined ? 2 : 1) : 0;
  const depth = (index: number): number => {
    let d = rootDepth;
    for (let at: number | undefined = index; at !== undefined; at = items[at]?.parentIndex) d++;
    return d;
  };
  return items.every((_item, index) => depth(index) <= 2);
}

/** New tasks under the parent join its project, which must still be active. */
function projectAccepts(parent: Task | undefined): boolean {
  if (parent?.projectId === undefined) return true;
  const project = workspace.getProject(parent.projectId);
  return project !== undefined && isLive(project);
}

/** The selected checkbox lines become tasks and leave the note: all of them, or none when they cannot. */
export function moveMarkdownTasksToTree(noteId: Id, selected?: ReadonlySet<number>): Promise<number> {
  if (!workspace.getNote(noteId)) return Promise.resolve(0);
  return withNoteBody(noteId, async (text) => {
    const source = text.toString();
    const parsed = parseMarkdownTasks(source);
    const items = selected ? selectMarkdownTasks(parsed, selected) : parsed;
    if (items.length === 0) return 0;
    const parent = rootParent(noteId);
    if (!fitsTaskTree(items, parent) || !projectAccepts(parent)) return 0;
    workspace.transact(() => {
      const created: Id[] = [];
      for (const item of items) {
        const parentId = item.parentIndex === undefined ? parent?.id : created[item.parentIndex];
        const task = workspace.createTask({ title: item.title, status: item.done ? 'done' : 'todo', ...(parentId === undefined ? {} : { parentId }) });
        created.push(task.id);
      }
    });
    replaceSharedText(text, removeMarkdownTaskLines(source, items));
    await syncNoteMeta(noteId, text.toString());
    return items.length;
  });
}
