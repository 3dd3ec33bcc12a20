import * as Y from 'yjs';
import { Workspace } from '../workspace';

/** Sends what `to` has not seen of `from`, as a sync connection would. */
export function deliver(from: Workspace, to: Workspace): void {
  Y.applyUpdate(to.doc, Y.encodeStateAsUpdate(from.doc, Y.encodeStateVector(to.doc)), 'sync');
}

/** Exchanges updates until every replica has seen everything, starting in the given order. */
export function settle(replicas: readonly Workspace[]): void {
  for (let round = 0; round < 10; round++) {
    for (const from of replicas) for (const to of replicas) if (from !== to) deliver(from, to);
    const vectors = replicas.map((r) => Y.encodeStateVector(r.doc).toString());
    if (vectors.every((v) => v === vectors[0])) return;
  }
  throw new Error('replicas did not settle');
}

/** `count` replicas of one space that start from the same state. */
export function replicasOf(base: Workspace, count: number): Workspace[] {
  const state = Y.encodeStateAsUpdate(base.doc);
  return Array.from({ length: count }, () => {
    const replica = new Workspace();
    Y.applyUpdate(replica.doc, state, 'sync');
    return replica;
  });
}
