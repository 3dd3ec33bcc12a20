// Plain copies of the workspace's tasks and projects for the views, kept up to date record by
// record: a transaction that touches one task re-reads that task, not five thousand. Unchanged
// records keep their identity, so memoised rows stay as they are.
import * as Y from 'yjs';
import type { Project, Task } from '../../../core/model';
import type { RecordMap } from '../../../core/records';
import { readRecord } from '../../../core/records';

export class RecordCopies<T extends { id: string }> {
  private readonly byId = new Map<string, T>();
  private dirty: Set<string> | null = null;
  private list: T[] = [];

  constructor(private readonly map: Y.Map<RecordMap>) {
    map.forEach((record, id) => this.byId.set(id, readRecord<T>(record)));
    this.list = [...this.byId.values()];
    map.observeDeep((events) => {
      const dirty = (this.dirty ??= new Set());
      for (const event of events) {
        if (event.target === map) for (const key of event.keys.keys()) dirty.add(key);
        else if (typeof event.path[0] === 'string') dirty.add(event.path[0]);
      }
    });
  }

  /** The records now; the same array as long as none changed. */
  all(): readonly T[] {
    if (this.dirty === null) return this.list;
    for (const id of this.dirty) {
      const record = this.map.get(id);
      if (record) this.byId.set(id, readRecord<T>(record));
      else this.byId.delete(id);
    }
    this.dirty = null;
    this.list = [...this.byId.values()];
    return this.list;
  }
}

const copies = new WeakMap<Y.Doc, { tasks: RecordCopies<Task>; projects: RecordCopies<Project> }>();

export function recordCopies(ws: { doc: Y.Doc; tasks: Y.Map<RecordMap>; projects: Y.Map<RecordMap> }): { tasks: RecordCopies<Task>; projects: RecordCopies<Project> } {
  let entry = copies.get(ws.doc);
  if (!entry) {
    entry = { tasks: new RecordCopies<Task>(ws.tasks), projects: new RecordCopies<Project>(ws.projects) };
    copies.set(ws.doc, entry);
  }
  return entry;
}
