// The Markdown export and import driven as a person would: a space written out through the
// browser's directory picker and read into a clean installation, and, where the browser has no
// picker, the same through a zip download and a folder input.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { startBrowser, type Started } from './support/spaces';
import { useTestApp } from './support/testBuild';
import { editorText, newNote, openNote, rowTitles } from './support/workspace';

const app = useTestApp();

/** A space whose name is hostile to file systems; the export must stay inside the chosen folder. */
const HOSTILE_SPACE = `localStorage.getItem('zeku:spaces') === null && localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: '../..\\\\x:y\\u0001.', added: '2026-01-01T00:00:00.000Z' }]));`;
const PLAIN_SPACE = `localStorage.getItem('zeku:spaces') === null && localStorage.setItem('zeku:spaces', JSON.stringify([{ id: 'default', name: 'Clean', added: '2026-01-01T00:00:00.000Z' }]));`;
/** The directory picker answered with a folder of the origin's private file system, as a person choosing "picked". */
const PICKER = `window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('picked', { create: true });`;
/** A browser without a directory picker. */
const NO_PICKER = `Object.defineProperty(window, 'showDirectoryPicker', { value: undefined, configurable: true });`;

async function open(profile: string, ...scripts: string[]) {
  const started = await startBrowser(app.url, profile, scripts.join('\n'));
  await started.page.getByTestId('workspace').waitFor({ timeout: 30_000 });
  return started;
}

async function addTag(page: Page, tag: string): Promise<void> {
  const input = page.getByTestId('tag-bar').locator('input.tag-input');
  await input.fill(tag);
  await input.press('Enter');
}

async function dataAction(page: Page, name: 'Export Markdown' | 'Import Markdown folder'): Promise<void> {
  await page.getByRole('button', { name: 'Open settings', exact: true }).click();
  const settings = page.getByRole('dialog', { name: 'Settings' });
  await settings.getByRole('button', { name: 'Data', exact: true }).click();
  await settings.getByRole('button', { name, exact: true }).click();
}

const status = (page: Page) => page.getByTestId('data-status').textContent();

async function closeSettings(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Close settings' }).click();
}

/** Every file below the picked folder of the origin's private file system, by path. */
function pickedFiles(page: Page): Promise<Record<string, string>> {
  return page.evaluate(async () => {
    const out: Record<string, string> = {};
    const walk = async (folder: FileSystemDirectoryHandle, prefix: string) => {
      for await (const [name, entry] of (folder as unknown as { entries(): AsyncIterable<[string, FileSystemHandle]> }).entries()) {
        const path = prefix ? `${prefix}/${name}` : name;
        if (entry.kind === 'directory') await walk(entry as FileSystemDirectoryHandle, path);
        else out[path] = await (await (entry as FileSystemFileHandle).getFile()).text();
      }
    };
    await walk(await navigator.storage.getDirectory(), '');
    return out;
  });
}

function putPickedFiles(page: Page, files: Record<string, string>): Promise<void> {
  return page.evaluate(async (entries) => {
    for (const [path, contents] of Object.entries(entries)) {
      const pieces = path.split('/');
      const name = pieces.pop()!;
      let folder = await navigator.storage.getDirectory();
      for (const piece of pieces) folder = await folder.getDirectoryHandle(piece, { create: true });
      const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
      await writable.write(contents);
      await writable.close();
    }
  }, files);
}

async function writeSpace(page: Page): Promise<void> {
  await newNote(page, '# Beta\nҚазақ тілі 😀');
  await newNote(page, '# Alpha\nSee [[Beta|the second]].');
  await addTag(page, 'work/zeku');
  await page.evaluate(() =>
    (window as unknown as { __zekuTest: { tasks: { create(inits: object[]): Promise<string[]> } } }).__zekuTest.tasks.create([{ title: 'Buy milk', due: '2026-05-01' }]),
  );
}

async function checkImported(page: Page): Promise<void> {
  await expect.poll(() => rowTitles(page).then((titles) => [...titles].sort())).toEqual(['Alpha', 'Beta', 'Задачи', 'Проекты']);
  await openNote(page, 'Alpha');
  expect(await editorText(page)).toBe('# Alpha\nSee [[Beta|the second]].');
  await expect.poll(() => page.getByTestId('tag-bar').locator('.tag-chip').evaluateAll((chips) => chips.map((chip) => chip.getAttribute('title')))).toEqual([
    'work/zeku',
    'notes/active',
  ]);
  await openNote(page, 'Beta');
  expect(await editorText(page)).toBe('# Beta\nҚазақ тілі 😀');
  // The wiki link resolves in the new space: Beta lists Alpha among the notes linking to it.
  await expect.poll(() => page.getByTestId('backlinks').textContent()).toContain('Alpha');
  await openNote(page, 'Задачи');
  expect(await editorText(page)).toContain('- [ ] Buy milk — срок 2026-05-01');
}

/** Runs an import whose folder choice `answer` makes, then checks what arrived and closes the browser. */
async function importAndCheck(started: Started, answer: () => Promise<void>): Promise<void> {
  try {
    await answer();
    await expect.poll(() => status(started.page)).toBe('Imported notes: 4');
    await closeSettings(started.page);
    await checkImported(started.page);
    expect(started.errors).toEqual([]);
  } finally {
    await started.context.close();
  }
}

test('a space exported through the directory picker is imported into a clean installation; a hostile space name stays inside the folder', async () => {
  const first = await open(app.newProfile('zeku-md-out-'), HOSTILE_SPACE, PICKER);
  let files: Record<string, string>;
  try {
    await writeSpace(first.page);
    await dataAction(first.page, 'Export Markdown');
    await expect.poll(() => status(first.page)).toBe('Markdown folder saved: 6 files');
    files = await pickedFiles(first.page);
    const paths = Object.keys(files).sort();
    expect(paths).toHaveLength(6);
    // Everything lies in one container inside the picked folder, named without the hostile characters.
    for (const path of paths) expect(path).toMatch(/^picked\/\.\. \.\. x y — \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\/(notes\/active\/\d{14}(-2)?\.md|tasks\.md|projects\.md|canvases\.json|manifest\.json)$/);
    const manifest = JSON.parse(Object.entries(files).find(([path]) => path.endsWith('manifest.json'))![1]);
    expect(manifest).toMatchObject({ format: 'zeku-markdown-export', version: 1 });
    expect(first.errors).toEqual([]);
  } finally {
    await first.context.close();
  }

  const second = await open(app.newProfile('zeku-md-in-'), PLAIN_SPACE, PICKER);
  await importAndCheck(second, async () => {
    expect(await rowTitles(second.page)).toEqual([]);
    await putPickedFiles(second.page, files);
    // The chosen folder is the container, as a person would pick the exported folder itself.
    const container = Object.keys(files)[0]!.split('/')[1]!;
    await second.page.evaluate((name) => {
      const w = window as unknown as { showDirectoryPicker(): Promise<FileSystemDirectoryHandle> };
      w.showDirectoryPicker = async () => (await (await navigator.storage.getDirectory()).getDirectoryHandle('picked')).getDirectoryHandle(name);
    }, container);
    await dataAction(second.page, 'Import Markdown folder');
  });
});

test('without a directory picker the export is a zip download and a folder input brings it back', async () => {
  const first = await open(app.newProfile('zeku-md-zip-'), PLAIN_SPACE, NO_PICKER);
  const unpacked = mkdtempSync(join(tmpdir(), 'zeku-md-unpacked-'));
  try {
    await writeSpace(first.page);
    const download = first.page.waitForEvent('download');
    await dataAction(first.page, 'Export Markdown');
    const zip = await download;
    expect(zip.suggestedFilename()).toMatch(/^Clean — \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.zip$/);
    await expect.poll(() => status(first.page)).toBe('Markdown folder saved: 6 files');
    const saved = join(unpacked, 'export.zip');
    await zip.saveAs(saved);
    execFileSync('python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', saved, join(unpacked, 'out')]);
  } finally {
    await first.context.close();
  }

  try {
    const container = join(unpacked, 'out', readdirSync(join(unpacked, 'out'))[0]!);
    const second = await open(app.newProfile('zeku-md-zip-in-'), PLAIN_SPACE, NO_PICKER);
    await importAndCheck(second, async () => {
      const chooser = second.page.waitForEvent('filechooser');
      await dataAction(second.page, 'Import Markdown folder');
      await (await chooser).setFiles(container);
    });
  } finally {
    rmSync(unpacked, { recursive: true, force: true });
  }
});
