import * as Y from 'yjs';
import type { RecordMap } from './records';

/** Origin of every user action; nothing filters on it, it names where a change came from. */
export const LOCAL_ORIGIN = 'local';

/** The root document of a space and its seven top-level maps. */
export interface WorkspaceDoc {
  readonly doc: Y.Doc;
  readonly meta: Y.Map<unknown>;
  readonly notes: Y.Map<RecordMap>;
  readonly bodies: Y.Map<Y.Doc>;
  readonly tasks: Y.Map<RecordMap>;
  readonly projects: Y.Map<RecordMap>;
  readonly canvases: Y.Map<RecordMap>;
  readonly versions: Y.Map<Y.Array<RecordMap>>;
  /** Runs `fn` as one transaction with origin "local"; nested calls join the outer one. */
  transact<T>(fn: () => T): T;
}

export function rootDocGuid(spaceId: string): string {
  return `zeku:${spaceId}`;
}

export function openWorkspaceDoc(spaceId: string): WorkspaceDoc {
  const doc = new Y.Doc({ guid: rootDocGuid(spaceId) });
  return {
    doc,
    meta: doc.getMap('meta'),
    notes: doc.getMap('notes'),
    bodies: doc.getMap('bodies'),
    tasks: doc.getMap('tasks'),
    projects: doc.getMap('projects'),
    canvases: doc.getMap('canvases'),
    versions: doc.getMap('versions'),
    transact: <T>(fn: () => T): T => doc.transact(() => fn(), LOCAL_ORIGIN),
  };
}
