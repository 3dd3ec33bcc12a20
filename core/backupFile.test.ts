import { describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { toBase64 } from './crypto';
import {
  BackupFileError,
  encodeSnapshot,
  parseBackup,
  portableBackupV1,
  portableBackupV2,
  validateBackup,
  type BackupProblem,
} from './backupFile';
import { Workspace } from './workspace';

/** A small space: two notes with bodies, as a backup of it would hold them. */
function space(texts: readonly string[] = ['first body', 'second body']) {
  const ws = new Workspace('source');
  const noteBodies: Record<string, string> = {};
  const written = new Map<string, string>();
  for (const [i, text] of texts.entries()) {
    const note = ws.createNote({ title: `Note ${i}` });
    const body = new Y.Doc({ gc: false });
    body.getText('md').insert(0, text);
    noteBodies[note.id] = encodeSnapshot(body);
    written.set(note.id, text);
  }
  return { ws, written, content: { root: encodeSnapshot(ws.doc), noteBodies } };
}

const AT = '2026-12-15T10:00:00.000Z';

function problemOf(run: () => unknown): BackupProblem | null {
  try {
    run();
    return null;
  } catch (error) {
    expect(error).toBeInstanceOf(BackupFileError);
    return (error as BackupFileError).key;
  }
}

describe('backup file format', () => {
  test('a version-1 file round-trips: the same notes and body texts come back', () => {
    const { ws, written, content } = space();
    const [parsed] = validateBackup(JSON.stringify(portableBackupV1(content, AT)));
    expect(parsed?.exportedAt).toBe(AT);
    const back = new Workspace('back');
    Y.applyUpdate(back.doc, Uint8Array.from(atob(parsed!.root), (c) => c.charCodeAt(0)));
    expect(back.listNotes().map((n) => n.title)).toEqual(ws.listNotes().map((n) => n.title));
    const texts = Object.entries(parsed!.noteBodies).map(([id, body]) => {
      const doc = new Y.Doc();
      Y.applyUpdate(doc, Uint8Array.from(atob(body), (c) => c.charCodeAt(0)));
      return [id, doc.getText('md').toString()] as const;
    });
    expect(new Map(texts)).toEqual(written);
  });

  test('a version-2 file gives one version-1 shaped backup per space, in order', () => {
    const a = space(['a']).content;
    const b = space(['b', 'c']).content;
    const text = JSON.stringify(portableBackupV2([{ id: 'x', name: 'X', ...a }, { id: 'y', name: 'Y', ...b }], [], AT));
    const parsed = validateBackup(text);
    expect(parsed.map((p) => Object.keys(p.noteBodies).length)).toEqual([1, 2]);
    expect(parsed.every((p) => p.exportedAt === AT)).toBe(true);
  });

  test('extra bodies without a note are allowed', () => {
    const { content } = space(['a']);
    const extra = new Y.Doc();
    extra.getText('md').insert(0, 'orphan');
    const text = JSON.stringify(portableBackupV1({ ...content, noteBodies: { ...content.noteBodies, stray: encodeSnapshot(extra) } }, AT));
    expect(() => validateBackup(text)).not.toThrow();
  });

  const { content } = space();
  const [firstId] = Object.keys(content.noteBodies);
  const good = portableBackupV1(content, AT);
  const rootBytes = Uint8Array.from(atob(content.root), (c) => c.charCodeAt(0));
  // An update that builds on content it does not carry: applied alone, it waits for ever.
  const before = new Y.Doc();
  before.getText('md').insert(0, 'hello');
  const after = new Y.Doc();
  Y.applyUpdate(after, Y.encodeStateAsUpdate(before));
  after.getText('md').insert(5, ' world');
  const laterChangeOnly = toBase64(Y.encodeStateAsUpdate(after, Y.encodeStateVector(before)));
  const randomBytes = Uint8Array.from({ length: 300 }, (_, i) => (i * 7919 + 13) % 251);
  const refusals: [string, string, BackupProblem][] = [
    ['not JSON', '{"format": "zeku-backup", ', 'the-file-is-not-a-valid-zeku-backup'],
    ['random bytes as text', String.fromCharCode(...randomBytes), 'the-file-is-not-a-valid-zeku-backup'],
    ['a truncated file', JSON.stringify(good).slice(0, 200), 'the-file-is-not-a-valid-zeku-backup'],
    ['an array', '[]', 'unsupported-zeku-backup-format-or-version'],
    ['another format', JSON.stringify({ ...good, format: 'other' }), 'unsupported-zeku-backup-format-or-version'],
    ['no version', JSON.stringify({ ...good, version: undefined }), 'unsupported-zeku-backup-format-or-version'],
    ['an unknown version', JSON.stringify({ ...good, version: 3 }), 'unsupported-zeku-backup-format-or-version'],
    ['a body that is not text', JSON.stringify({ ...good, noteBodies: { [firstId!]: 5 } }), 'unsupported-zeku-backup-format-or-version'],
    ['no noteBodies', JSON.stringify({ ...good, noteBodies: null }), 'unsupported-zeku-backup-format-or-version'],
    ['version 2 without spaces', JSON.stringify(portableBackupV2([], [], AT)), 'unsupported-zeku-backup-format-or-version'],
    [
      'version 2 listing a skipped space',
      JSON.stringify(portableBackupV2([{ id: 'x', name: 'X', ...content }], [{ id: 'y', name: 'Y', reason: 'locked' }], AT)),
      'unsupported-zeku-backup-format-or-version',
    ],
    ['a root that is not base64', JSON.stringify({ ...good, root: `${content.root.slice(0, -4)}!!!!` }), 'the-zeku-backup-file-is-damaged-and-cannot-be-restored'],
    ['a root cut short', JSON.stringify({ ...good, root: toBase64(rootBytes.slice(0, rootBytes.length - 20)) }), 'the-zeku-backup-file-is-damaged-and-cannot-be-restored'],
    ['a root of random bytes', JSON.stringify({ ...good, root: toBase64(randomBytes) }), 'the-zeku-backup-file-is-damaged-and-cannot-be-restored'],
    [
      'a note without its body',
      JSON.stringify({ ...good, noteBodies: Object.fromEntries(Object.entries(content.noteBodies).slice(1)) }),
      'the-zeku-backup-file-is-damaged-and-cannot-be-restored',
    ],
    ['a body that is not base64', JSON.stringify({ ...good, noteBodies: { ...content.noteBodies, [firstId!]: 'not base64' } }), 'the-zeku-backup-file-is-damaged-and-cannot-be-restored'],
    ['a body holding only a later change', JSON.stringify({ ...good, noteBodies: { ...content.noteBodies, [firstId!]: laterChangeOnly } }), 'the-zeku-backup-file-is-damaged-and-cannot-be-restored'],
    ['a body of random bytes', JSON.stringify({ ...good, noteBodies: { ...content.noteBodies, [firstId!]: toBase64(randomBytes) } }), 'the-zeku-backup-file-is-damaged-and-cannot-be-restored'],
  ];
  test.each(refusals)('refuses %s', (_, text, problem) => {
    expect(problemOf(() => validateBackup(text))).toBe(problem);
  });

  test('parsing alone does not look inside the snapshots', () => {
    expect(parseBackup(JSON.stringify({ ...good, root: 'not base64' }))).toHaveLength(1);
  });
});
