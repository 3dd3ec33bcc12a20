import { readFileSync } from 'node:fs';
import * as Y from 'yjs';

type Records = Record<string, Record<string, unknown>>;

interface DocumentFixture {
  meta: Record<string, unknown>;
  notes: Records;
  projects: Records;
  tasks: Records;
}

/**
 * The encoded state of a root document described by a fixture file, written with plain Yjs calls
 * as the build that left it wrote them, not through the current workspace.
 */
export function fixtureState(name: string): Uint8Array {
  const fixture = JSON.parse(readFileSync(new URL(`../fixtures/${name}`, import.meta.url), 'utf8')) as DocumentFixture;
  const doc = new Y.Doc();
  doc.transact(() => {
    const meta = doc.getMap<unknown>('meta');
    for (const [key, value] of Object.entries(fixture.meta)) meta.set(key, value);
    for (const mapName of ['notes', 'projects', 'tasks'] as const) {
      const map = doc.getMap<Y.Map<unknown>>(mapName);
      for (const [id, record] of Object.entries(fixture[mapName])) map.set(id, new Y.Map(Object.entries(record)));
    }
  });
  return Y.encodeStateAsUpdate(doc);
}
