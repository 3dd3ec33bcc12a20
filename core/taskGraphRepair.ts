import * as Y from 'yjs';
import type { WorkspaceDoc } from './document';
import type { Id } from './ids';
import { compareIds } from './order';

export const TASK_GRAPH_REPAIR_ORIGIN = 'task-graph-repair';

/**
 * The tasks whose parent link to cut so that no parent chain loops: the smallest identifier of
 * every loop. The choice depends only on the graph, so every replica cuts the same edges.
 */
export function findCycleCuts(parents: ReadonlyMap<Id, Id | undefined>): Id[] {
  const ON_PATH = 1;
  const DONE = 2;
  const state = new Map<Id, number>();
  const cuts: Id[] = [];
  for (const start of parents.keys()) {
    if (state.has(start)) continue;
    const path: Id[] = [];
    let current: Id | undefined = start;
    while (current !== undefined && parents.has(current) && !state.has(current)) {
      state.set(current, ON_PATH);
      path.push(current);
      current = parents.get(current);
    }
    if (current !== undefined && state.get(current) === ON_PATH) {
      const loop = path.slice(path.indexOf(current));
      cuts.push(loop.reduce((min, id) => (compareIds(id, min) < 0 ? id : min)));
    }
    for (const id of path) state.set(id, DONE);
  }
  return cuts.sort(compareIds);
}

function touchesParents(events: ReadonlyArray<Y.YEvent<Y.AbstractType<unknown>>>, tasks: Y.Map<unknown>): boolean {
  return events.some(
    (event) => event.target === tasks || (event instanceof Y.YMapEvent && event.keysChanged.has('parentId')),
  );
}

/**
 * Cuts parent loops that only a merge can create: two devices each make a valid move that loops
 * once combined. Returns the function that uninstalls the repair.
 */
export function installTaskGraphRepair(ws: WorkspaceDoc): () => void {
  let repairing = false;
  const repair = (events: Array<Y.YEvent<Y.AbstractType<unknown>>>, transaction: Y.Transaction): void => {
    if (repairing || transaction.origin === TASK_GRAPH_REPAIR_ORIGIN) return;
    if (!touchesParents(events, ws.tasks as Y.Map<unknown>)) return;
    const parents = new Map<Id, Id | undefined>();
    ws.tasks.forEach((map, id) => {
      const parentId = map.get('parentId');
      parents.set(id, typeof parentId === 'string' ? parentId : undefined);
    });
    const cuts = findCycleCuts(parents);
    if (cuts.length === 0) return;
    repairing = true;
    try {
      ws.doc.transact(() => {
        for (const id of cuts) ws.tasks.get(id)?.delete('parentId');
      }, TASK_GRAPH_REPAIR_ORIGIN);
    } finally {
      repairing = false;
    }
  };
  ws.tasks.observeDeep(repair);
  return () => ws.tasks.unobserveDeep(repair);
}
