// Backup files in Chromium, driven as a person would: saving a backup from the settings, restoring
// it after changes (a restart, a safety copy first), restoring it into a clean profile, refusing
// damaged files without touching anything, a kill in the middle of a restore, and the reminder bar.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { killBrowser, restarting } from './support/spaces';
import { useTestApp } from './support/testBuild';
import { newNote, openWorkspace, rowTitles, type OpenWorkspace } from './support/workspace';

const app = useTestApp();
const DAY = 86_400_000;

async function openData(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Open settings', exact: true }).first().click();
  await page.locator('.settings-nav').getByRole('button', { name: 'Data', exact: true }).click();
  await page.getByTestId('save-backup').waitFor();
}

/** Saves a backup through the settings and keeps the downloaded file; returns its path and name. */
async function saveBackup(page: Page, folder: string): Promise<{ path: string; name: string }> {
  await openData(page);
  const download = page.waitForEvent('download');
  await page.getByTestId('save-backup').click();
  const file = await download;
  const path = join(folder, file.suggestedFilename());
  await file.saveAs(path);
  // The line says which file went where; a browser offers no way to show it in a folder.
  await expect.poll(() => page.getByTestId('data-status').textContent()).toBe(`Saved ${file.suggestedFilename()} to Downloads`);
  expect(await page.getByTestId('show-saved-backup').count()).toBe(0);
  return { path, name: file.suggestedFilename() };
}

/** Chooses the file in "Restore from backup"; resolves once the question or a refusal is shown. */
async function chooseBackupFile(page: Page, path: string): Promise<void> {
  const chooser = page.waitForEvent('filechooser');
  await page.getByTestId('restore-backup').click();
  await (await chooser).setFiles(path);
}

interface TaskView {
  title: string;
  status: string;
  project: string | null;
  deleted: boolean;
}

function tasksOf(page: Page): Promise<TaskView[]> {
  return page.evaluate(() => {
    const hook = (window as unknown as { __zekuTest: { workspaceTasks(): TaskView[] } }).__zekuTest;
    return hook.workspaceTasks();
  });
}

async function noteIds(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __zekuTest: { noteIds(): string[] } }).__zekuTest.noteIds());
}

/** A workspace with notes (one in the trash), a project with tasks in three states. */
async function seed(started: OpenWorkspace): Promise<void> {
  const { page } = started;
  await newNote(page, '# Garden\nprune the roses 🌹');
  await newNote(page, '# Recipes\nbread and salt');
  await page.evaluate(async () => {
    const hook = (window as unknown as { __zekuTest: { tasks: { create(inits: object[]): Promise<string[]> }; seedProject(name: string): Promise<string> } }).__zekuTest;
    const project = await hook.seedProject('Spring');
    const [root] = await hook.tasks.create([{ title: 'dig', projectId: project, status: 'doing' }]);
    await hook.tasks.create([{ title: 'buy seeds', parentId: root, status: 'done' }, { title: 'loose end', deletedAt: new Date().toISOString() }]);
  });
}

test('a backup saved, restored after changes, and restored into a clean profile brings back the same content under new ids', async () => {
  const profile = app.newProfile('zeku-backup-');
  const files = app.newProfile('zeku-backup-files-');
  let started = await openWorkspace(app.url, profile);
  await seed(started);
  const before = { notes: await rowTitles(started.page), tasks: await tasksOf(started.page), ids: await noteIds(started.page) };
  const backup = await saveBackup(started.page, files);
  expect(backup.name).toMatch(/^zeku-backup-manual-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.zeku$/);
  expect(JSON.parse(readFileSync(backup.path, 'utf8'))).toMatchObject({ format: 'zeku-backup', version: 2, skipped: [] });
  await started.page.keyboard.press('Escape');

  // Changes after the backup.
  await newNote(started.page, '# Written later\nnot in the file');
  await openData(started.page);
  await chooseBackupFile(started.page, backup.path);
  const question = started.page.getByRole('dialog', { name: `Restore from “${backup.name}”?` });
  await question.waitFor();
  expect(await started.page.evaluate(() => document.activeElement?.textContent)).toBe('Restore');
  const safetyCopy = started.page.waitForEvent('download');
  await restarting(started.page, async () => {
    await question.getByRole('button', { name: 'Restore', exact: true }).click();
    const copy = await safetyCopy;
    // Named as the copy taken before a restore, never mistaken for a manual backup.
    expect(copy.suggestedFilename()).toMatch(/^zeku-backup-before-restore-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.zeku$/);
    await copy.saveAs(join(files, 'safety.zeku'));
  });
  await started.page.getByTestId('workspace').waitFor();
  // Restored copies are new records: the list shows them as edited now, hence compared as sets.
  await expect.poll(async () => (await rowTitles(started.page)).sort()).toEqual([...before.notes].sort());
  const restoredIds = await noteIds(started.page);
  expect(restoredIds.filter((id) => before.ids.includes(id))).toEqual([]);
  const byTitle = (tasks: TaskView[]) => [...tasks].sort((a, b) => a.title.localeCompare(b.title));
  expect(byTitle(await tasksOf(started.page))).toEqual(byTitle(before.tasks));
  // The safety copy holds the state just before the restore, the later note included.
  expect(readFileSync(join(files, 'safety.zeku'), 'utf8')).toContain('"version":1');
  expect(started.errors).toEqual([]);
  await started.context.close();

  const clean = app.newProfile('zeku-backup-clean-');
  started = await openWorkspace(app.url, clean);
  expect(await rowTitles(started.page)).toEqual([]);
  await openData(started.page);
  await chooseBackupFile(started.page, backup.path);
  await restarting(started.page, () => started.page.getByRole('dialog').getByRole('button', { name: 'Restore', exact: true }).click());
  await started.page.getByTestId('workspace').waitFor();
  await expect.poll(async () => (await rowTitles(started.page)).sort()).toEqual([...before.notes].sort());
  await started.page.getByText('Garden', { exact: true }).first().click();
  await expect.poll(() => started.page.evaluate(() => (window as unknown as { __zekuTest: { editorText(): string | null } }).__zekuTest.editorText())).toBe('# Garden\nprune the roses 🌹');
  expect(byTitle(await tasksOf(started.page))).toEqual(byTitle(before.tasks));
  expect(started.errors).toEqual([]);
  await started.context.close();
});

test('damaged files are refused with their message and nothing is deleted', async () => {
  const profile = app.newProfile('zeku-backup-damaged-');
  const files = app.newProfile('zeku-backup-damaged-files-');
  const started = await openWorkspace(app.url, profile);
  await newNote(started.page, '# Keep me\nprecious');
  const backup = await saveBackup(started.page, files);
  const good = readFileSync(backup.path, 'utf8');
  const file = JSON.parse(good) as { spaces: { root: string; noteBodies: Record<string, string> }[] };
  const space = file.spaces[0]!;
  const [noteId] = Object.keys(space.noteBodies);
  const variants: [string, string, string][] = [
    ['bad-base64.zeku', JSON.stringify({ ...file, spaces: [{ ...space, root: `!${space.root.slice(1)}` }] }), 'The Zeku backup file is damaged and cannot be restored'],
    ['no-body.zeku', JSON.stringify({ ...file, spaces: [{ ...space, noteBodies: {} }] }), 'The Zeku backup file is damaged and cannot be restored'],
    ['truncated.zeku', good.slice(0, Math.floor(good.length / 2)), 'The file is not a valid Zeku backup'],
    ['random.zeku', String.fromCharCode(...Array.from({ length: 400 }, (_, i) => (i * 7919 + 13) % 251)), 'The file is not a valid Zeku backup'],
    ['skipped.zeku', JSON.stringify({ ...file, skipped: [{ id: 'x', name: 'Other', reason: 'locked' }] }), 'Unsupported Zeku backup format or version'],
  ];
  expect(noteId).toBeDefined();
  for (const [name, text, message] of variants) {
    const path = join(files, name);
    writeFileSync(path, text, 'latin1');
    await chooseBackupFile(started.page, path);
    await expect.poll(() => started.page.getByTestId('data-status').textContent()).toBe(message);
    expect(await started.page.getByRole('dialog', { name: /^Restore from/ }).count()).toBe(0);
  }
  const stored = await started.page.evaluate(() => indexedDB.databases().then((list) => list.map((info) => info.name)));
  expect(stored).not.toContain('zeku:restore');
  await started.page.keyboard.press('Escape');
  await restarting(started.page, () => started.page.reload());
  await started.page.getByTestId('workspace').waitFor();
  await expect.poll(() => rowTitles(started.page)).toEqual(['Keep me']);
  await started.context.close();
});

test('killed in the middle of a restore, the next start finishes it with one copy of everything', async () => {
  const profile = app.newProfile('zeku-backup-kill-');
  const files = app.newProfile('zeku-backup-kill-files-');
  let started = await openWorkspace(app.url, profile);
  const titles = await started.page.evaluate(async () => {
    const hook = (window as unknown as { __zekuTest: { createNote(title: string, text: string): Promise<string> } }).__zekuTest;
    const made: string[] = [];
    for (let i = 0; i < 150; i += 1) {
      const title = `Note ${String(i).padStart(3, '0')}`;
      await hook.createNote(title, `# ${title}\nbody ${i}`);
      made.push(title);
    }
    return made;
  });
  const oldIds = await noteIds(started.page);
  const backup = await saveBackup(started.page, files);
  await chooseBackupFile(started.page, backup.path);
  // The request is stored; the kill comes while the restarted page is copying the notes in.
  const reloaded = started.page.waitForEvent('load');
  await started.page.getByRole('dialog').getByRole('button', { name: 'Restore', exact: true }).click();
  await reloaded;
  await started.page.waitForFunction(
    (old) => indexedDB.databases().then((list) => list.some((info) => info.name?.startsWith('zeku:note:') === true && !old.includes(info.name.slice('zeku:note:'.length)))),
    oldIds,
    { polling: 5, timeout: 30_000 },
  );
  const midway = await started.page.evaluate(() => indexedDB.databases().then((list) => list.map((info) => info.name ?? '')));
  await killBrowser(started, profile);
  expect(midway).toContain('zeku:restore');

  started = await openWorkspace(app.url, profile);
  await expect.poll(async () => (await rowTitles(started.page)).length, { timeout: 30_000 }).toBeGreaterThan(0);
  const ids = await noteIds(started.page);
  expect(ids).toHaveLength(titles.length);
  const texts = await started.page.evaluate(async (all) => {
    const hook = (window as unknown as { __zekuTest: { readNote(id: string): Promise<{ meta: { title: string } | null; text: string }> } }).__zekuTest;
    const read = await Promise.all(all.map((id) => hook.readNote(id)));
    return read.map((note) => `${note.meta?.title}|${note.text}`).sort();
  }, ids);
  expect(texts).toEqual(titles.map((title) => `${title}|# ${title}\nbody ${Number(title.slice(5))}`).sort());
  const stored = await started.page.evaluate(() => indexedDB.databases().then((list) => list.map((info) => info.name)));
  expect(stored).not.toContain('zeku:restore');
  await started.context.close();
}, 180_000);

test('with no folder chosen, a reminder bar asks for a backup after three days; "Save copy" downloads one and "Later" waits a day', async () => {
  const profile = app.newProfile('zeku-backup-reminder-');
  const start = Date.now();
  let started = await openWorkspace(app.url, profile, { clock: new Date(start) });
  await newNote(started.page, '# Reminded\ntext');
  await started.page.waitForTimeout(500);
  expect(await started.page.getByTestId('backup-reminder').count()).toBe(0);
  await started.context.close();

  started = await openWorkspace(app.url, profile, { clock: new Date(start + 3 * DAY + 60_000) });
  const bar = started.page.getByTestId('backup-reminder');
  await expect.poll(() => bar.textContent()).toContain('Time to save a backup');
  const download = started.page.waitForEvent('download');
  await bar.getByRole('button', { name: 'Save copy' }).click();
  expect((await download).suggestedFilename()).toMatch(/^zeku-backup-manual-.*\.zeku$/);
  await expect.poll(() => bar.count()).toBe(0);
  await started.context.close();

  started = await openWorkspace(app.url, profile, { clock: new Date(start + 6 * DAY + 120_000) });
  await expect.poll(() => started.page.getByTestId('backup-reminder').textContent()).toContain('Time to save a backup');
  await started.page.getByTestId('backup-reminder-later').click();
  await expect.poll(() => started.page.getByTestId('backup-reminder').count()).toBe(0);
  await started.context.close();

  started = await openWorkspace(app.url, profile, { clock: new Date(start + 6 * DAY + 3_600_000) });
  await started.page.waitForTimeout(500);
  expect(await started.page.getByTestId('backup-reminder').count()).toBe(0);
  await openData(started.page);
  expect(await started.page.getByTestId('auto-backup-mode').textContent()).toBe('reminder');
  expect(started.errors).toEqual([]);
  await started.context.close();
});
