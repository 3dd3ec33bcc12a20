import { cleanUpBoard } from './board';
import type { WorkspaceDoc } from './document';
import { migrateTaskDates } from './taskDates';

/** 0 → 1: a task's `due` stopped being a UTC moment and became a calendar day. */
export const SCHEMA_VERSION = 1;

export class SchemaTooNewError extends Error {
  override readonly name = 'SchemaTooNewError';

  constructor(
    readonly stored: number,
    readonly supported: number,
  ) {
    super(`data schema ${stored} is newer than supported ${supported}`);
  }
}

export interface MigrationResult {
  from: number;
  to: number;
  changed: number;
}

export function schemaVersion(ws: Pick<WorkspaceDoc, 'meta'>): number {
  const stored = ws.meta.get('schemaVersion');
  return typeof stored === 'number' && !Number.isNaN(stored) ? stored : 0;
}

/**
 * Brings the space's data up to this build's schema, once per space. Data from a newer build is
 * refused before anything is written: this build cannot know what the newer one changed.
 */
export function runMigrations(ws: WorkspaceDoc): MigrationResult {
  const from = schemaVersion(ws);
  if (from > SCHEMA_VERSION) throw new SchemaTooNewError(from, SCHEMA_VERSION);
  let changed = 0;
  if (from < 1) changed += migrateTaskDates(ws);
  // A flag rather than a schema step: raising the schema would lock older builds out.
  if (ws.meta.get('boardTakesAnyTask') !== true) changed += cleanUpBoard(ws);
  if (from !== SCHEMA_VERSION) ws.transact(() => ws.meta.set('schemaVersion', SCHEMA_VERSION));
  return { from, to: SCHEMA_VERSION, changed };
}
