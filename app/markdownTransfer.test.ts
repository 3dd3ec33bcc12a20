import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as Y from 'yjs';
import { afterEach, describe, expect, test } from 'vitest';
import { fakeShell } from './testing/fakeShell';
import type { MarkdownFolderFile } from './sync/folder';
import { MemoryFile, MemoryFolder } from './testing/memoryFolder';
import { useAppProcess } from './testing/appProcess';

const app = useAppProcess();
const globals = globalThis as Record<string, unknown>;

let current: Awaited<ReturnType<typeof app.start>> | null = null;
const running = () => current!.store;

async function start() {
  const running = await app.start();
  current = running;
  return {
    ...running,
    transfer: await import('./markdownTransfer'),
    lifecycle: await import('./dataLifecycle'),
    links: await import('./links'),
  };
}

afterEach(() => {
  delete globals.window;
});

/** The files of an export as a folder importer reads them: below the chosen folder, sorted. */
function asChosenFolder(files: { path: string; content: string }[]): MarkdownFolderFile[] {
  return files
    .filter((file) => file.path.endsWith('.md'))
    .map((file) => ({ path: file.path.split('/').slice(1).join('/'), contents: file.content }))
    .sort((a, b) => a.path.localeCompare(b.path));
}

function fileAt(folder: MemoryFolder, path: string): string {
  let here: MemoryFolder | MemoryFile | undefined = folder;
  for (const piece of path.split('/')) here = (here as MemoryFolder).children.get(piece);
  return (here as MemoryFile).contents;
}

describe('export and import of a space', () => {
  test('titles, bodies, tags, wiki links and tasks survive into a clean space; identifiers and dates are new', async () => {
    let running = await start();
    const { lifecycle, store } = running;
    await lifecycle.createNoteWithBody('# Alpha 😀\nSee [[Beta|the second]] and [[Қазақ тілі]].', { tags: ['work/zeku'] });
    await lifecycle.createNoteWithBody('# Beta\nBack to [[ALPHA 😀]].', { tags: ['ы'] });
    await lifecycle.createNoteWithBody('Қазақ тілі\nәңғүұқөһі 👩‍👩‍👧', {});
    const archived = await lifecycle.createNoteWithBody('# Old\n', {});
    store.workspace.archiveNote(archived.id);
    const trashed = await lifecycle.createNoteWithBody('', { title: '' });
    store.workspace.trashNote(trashed.id);
    const project = store.workspace.createProject({ name: 'Home' });
    const parent = store.workspace.createTask({ title: 'Buy milk', projectId: project.id, due: '2026-05-01' });
    store.workspace.createTask({ title: 'Find shop', parentId: parent.id, status: 'done' });
    const exported = await running.transfer.buildSpaceExport(new Date(2026, 0, 2, 3, 4, 5));
    const { activeSpace } = await import('./spaces');
    expect(exported.every((file) => file.path.startsWith(`${activeSpace().name} — 2026-01-02 03-04-05/`))).toBe(true);
    const folder = asChosenFolder(exported);
    expect(folder.map((file) => file.path)).toEqual([
      expect.stringMatching(/^notes\/active\/\d{14}(-\d)?\.md$/),
      expect.stringMatching(/^notes\/active\/\d{14}(-\d)?\.md$/),
      expect.stringMatching(/^notes\/active\/\d{14}(-\d)?\.md$/),
      expect.stringMatching(/^notes\/archive\/\d{14}\.md$/),
      expect.stringMatching(/^notes\/trash\/\d{14}\.md$/),
      'projects.md',
      'tasks.md',
    ]);
    const oldIds = new Set(store.workspace.listNotes().map((note) => note.id));

    // Another installation: empty databases, the files carried over.
    await app.load();
    const { installFreshIndexedDB } = await import('./testing/indexedDB');
    installFreshIndexedDB();
    running = await start();
    expect(running.store.workspace.listNotes()).toEqual([]);
    expect(await running.transfer.importMarkdownFiles(folder)).toBe(7);
    const notes = running.store.workspace.listNotes();
    const byTitle = new Map(notes.map((note) => [note.title, note]));
    // The empty trashed note is titled after its file, its creation stamp.
    const titles = [...byTitle.keys()];
    expect(titles.filter((title) => /^\d{14}$/.test(title))).toHaveLength(1);
    expect(titles.filter((title) => !/^\d{14}$/.test(title)).sort()).toEqual(['Alpha 😀', 'Beta', 'Old', 'Задачи', 'Проекты', 'Қазақ тілі'].sort());
    expect(notes.some((note) => oldIds.has(note.id))).toBe(false);
    const text = (id: string) => running.store.withNoteBody(id, (body) => body.toString());
    expect(await text(byTitle.get('Alpha 😀')!.id)).toBe('# Alpha 😀\nSee [[Beta|the second]] and [[Қазақ тілі]].');
    expect(await text(byTitle.get('Қазақ тілі')!.id)).toBe('Қазақ тілі\nәңғүұқөһі 👩‍👩‍👧');
    expect(byTitle.get('Alpha 😀')!.tags).toEqual(['work/zeku', 'notes/active']);
    expect(byTitle.get('Old')!.tags).toEqual(['notes/archive']);
    // Imported notes are new and active, whatever the exported flags said.
    expect(notes.every((note) => note.archived === undefined && note.deletedAt === undefined)).toBe(true);
    expect(await text(byTitle.get('Задачи')!.id)).toContain('- [ ] Buy milk — срок 2026-05-01 · Home\n  - [x] Find shop');
    // Wiki links resolve against the imported titles.
    const index = running.links.getLinkIndex();
    const backlinksOf = (title: string) => (index.backlinks.get(byTitle.get(title)!.id) ?? []).map((link) => link.title).sort();
    expect(backlinksOf('Beta')).toEqual(['Alpha 😀']);
    expect(backlinksOf('Alpha 😀')).toEqual(['Beta']);
    expect(backlinksOf('Қазақ тілі')).toEqual(['Alpha 😀']);
  });

  test('duplicate titles and equal file names in different folders all become notes of their own', async () => {
    const { transfer, store } = await start();
    const count = await transfer.importMarkdownFiles([
      { path: 'a/same.md', contents: '# Same\none' },
      { path: 'b/same.md', contents: '# Same\ntwo' },
      { path: 'same.md', contents: '---\ntags: [a, "b"]\n---\n# Same\nthree' },
      { path: '../odd/..md', contents: '' },
      { path: 'x/\u0001ctl.md', contents: '' },
    ]);
    expect(count).toBe(5);
    const notes = store.workspace.listNotes().reverse();
    expect(notes.map((note) => [note.title, note.tags])).toEqual([
      ['Same', ['a']],
      ['Same', ['b']],
      ['Same', ['a', 'b']],
      ['.', ['../odd']],
      ['\u0001ctl', ['x']],
    ]);
  });
});

describe('writing the export into a chosen folder', () => {
  test('every file lands below one container in the picked folder; the count is the notes plus four', async () => {
    const { transfer, lifecycle, store } = await start();
    await lifecycle.createNoteWithBody('# One\n', {});
    await lifecycle.createNoteWithBody('# Two\n', {});
    const canvas = new Y.Map<unknown>();
    store.workspace.canvases.set('C1', canvas as never);
    canvas.set('name', 'Board');
    const nodes = new Y.Map<unknown>();
    canvas.set('nodes', nodes);
    nodes.set('n2', new Y.Map(Object.entries({ id: 'n2', kind: 'note' })));
    nodes.set('n1', new Y.Map(Object.entries({ id: 'n1', kind: 'group', text: 'G' })));
    const picked = new MemoryFolder('Exports');
    globals.window = { showDirectoryPicker: async () => picked };
    expect(await transfer.exportMarkdownFolder()).toBe(6);
    expect([...picked.children.keys()]).toHaveLength(1);
    const container = [...picked.children.keys()][0]!;
    const { activeSpace } = await import('./spaces');
    expect(container.startsWith(`${activeSpace().name} — `)).toBe(true);
    expect(container).toMatch(/ — \d{4}-\d\d-\d\d \d\d-\d\d-\d\d$/);
    const manifest = JSON.parse(fileAt(picked, `${container}/manifest.json`));
    expect(Object.keys(manifest.notePaths)).toHaveLength(2);
    for (const path of Object.values(manifest.notePaths) as string[]) expect(fileAt(picked, `${container}/${path}`)).toContain('---\nid: ');
    expect(JSON.parse(fileAt(picked, `${container}/canvases.json`))).toEqual([{ name: 'Board', nodes: [{ id: 'n1', kind: 'group', text: 'G' }, { id: 'n2', kind: 'note' }] }]);
  });

  test('a cancelled folder choice writes nothing and ends as a cancellation', async () => {
    const { transfer } = await start();
    globals.window = {
      showDirectoryPicker: async () => {
        throw new DOMException('The user aborted a request.', 'AbortError');
      },
    };
    const failure = await transfer.exportMarkdownFolder().catch((error: unknown) => error);
    expect(transfer.isCancellation(failure)).toBe(true);
    const reading = await transfer.importMarkdownFolder().catch((error: unknown) => error);
    expect(transfer.isCancellation(reading)).toBe(true);
  });
});

describe('in the desktop shell, through the native picker and file commands', () => {
  const temporary: string[] = [];
  afterEach(() => {
    for (const dir of temporary.splice(0)) rmSync(dir, { recursive: true, force: true });
  });

  function filesUnder(dir: string, prefix = ''): string[] {
    return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
      entry.isDirectory() ? filesUnder(join(dir, entry.name), `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`],
    );
  }

  test('a space with a hostile name is written only below the chosen folder and read back from it', async () => {
    const outer = mkdtempSync(join(tmpdir(), 'zeku-md-shell-'));
    temporary.push(outer);
    const chosen = join(outer, 'chosen');
    mkdirSync(chosen);
    const { transfer, lifecycle } = await start();
    const spaces = await import('./spaces');
    spaces.renameSpace(spaces.activeSpaceId(), '../../etc/passwd\\CON:*?\u0007.');
    await lifecycle.createNoteWithBody('# Note ⚠️\n[[Other]]', { tags: ['t'] });
    const shell = fakeShell(chosen);
    shell.pickNext(chosen);
    expect(await transfer.exportMarkdownFolder()).toBe(5);
    expect(readdirSync(outer)).toEqual(['chosen']);
    const written = filesUnder(chosen);
    expect(written).toHaveLength(5);
    const container = written[0]!.split('/')[0]!;
    expect(container).toMatch(/^\.\. \.\. etc passwd CON — \d{4}-\d\d-\d\d \d\d-\d\d-\d\d$/);
    expect(written.every((path) => path.startsWith(`${container}/`))).toBe(true);
    const notePath = written.find((path) => path.includes('/notes/active/'))!;
    expect(readFileSync(join(chosen, notePath), 'utf8')).toMatch(/^---\nid: .*\ntags: \[t\]\n---\n\n# Note ⚠️\n\[\[Other\]\]$/s);

    // A folder of Markdown from elsewhere, with a .git folder that is never read.
    const vault = join(chosen, 'vault');
    mkdirSync(join(vault, 'Проекты', 'Q3'), { recursive: true });
    mkdirSync(join(vault, '.git'));
    writeFileSync(join(vault, 'Проекты', 'Q3', 'plan.md'), '---\ntags: [x]\n---\n\nSee [[Note ⚠️]]');
    writeFileSync(join(vault, '.git', 'HEAD.md'), 'never');
    writeFileSync(join(vault, 'readme.txt'), 'never');
    shell.pickNext(vault);
    expect(await transfer.importMarkdownFolder()).toBe(1);
    const imported = running().workspace.listNotes()[0]!;
    expect(imported).toMatchObject({ title: 'See Note ⚠️', tags: ['x', 'Проекты/Q3'] });
  });
});
