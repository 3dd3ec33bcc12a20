// Markdown copies of the active space, and Markdown folders brought in as new notes. A copy is
// written file by file into a folder the person chooses; where no folder can be chosen (a browser
// without a directory picker) the same files are offered as one zip download, and a folder is read
// through a folder input.
import * as Y from 'yjs';
import { buildMarkdownExport, markdownExportFolderName, type ExportCanvas, type TextExportFile, type WorkspaceExportData } from '../core/markdownExport';
import { prepareMarkdownImportFile } from '../core/markdownImport';
import { zipTextFiles, ZipTooLargeError } from '../core/zip';
import { createNoteWithBody } from './dataLifecycle';
import { chooseFolderFiles, offerDownload } from './fileTransfer';
import { TranslatedError, tr } from './i18n';
import { activeSpace } from './spaces';
import { workspace } from './store';
import { BODIES_AT_ONCE, bodyText, eachAtMost } from './storedBodies';
import { pickBackupFolder, readMarkdownFileList, readMarkdownFolder, supportsAnyFolder, writeNestedIntoFolder, type MarkdownFolderFile } from './sync/folder';

/** How a folder choice that the person cancelled ends: quietly, as an abort. */
function cancelled(): DOMException {
  return new DOMException(tr('selection-cancelled'), 'AbortError');
}

export function isCancellation(error: unknown): boolean {
  return (error as { name?: unknown } | null)?.name === 'AbortError';
}

/** A canvas as a plain record, its nodes and edges as lists ordered by identifier. */
function canvasRecord(map: Y.Map<unknown>): ExportCanvas {
  const record: Record<string, unknown> = {};
  for (const [key, value] of map.entries()) {
    if (value instanceof Y.Map) {
      record[key] = [...(value as Y.Map<unknown>).entries()]
        .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
        .map(([, item]) => (item instanceof Y.AbstractType ? item.toJSON() : item));
    } else record[key] = value instanceof Y.AbstractType ? value.toJSON() : value;
  }
  return record;
}

/** Everything the export holds: every note with its text (borrowed one at a time), tasks, projects, canvases. */
export async function collectExportData(): Promise<WorkspaceExportData> {
  const metas = workspace.listNotes();
  const texts = new Map<string, string>();
  await eachAtMost(metas, BODIES_AT_ONCE, async (meta) => {
    texts.set(meta.id, await bodyText(meta.id));
  });
  const notes = metas.map((meta) => ({ meta, body: texts.get(meta.id) ?? '' }));
  const canvases = [...workspace.canvases.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([, map]) => canvasRecord(map as Y.Map<unknown>));
  return { notes, tasks: workspace.listTasks(), projects: workspace.listProjects(), canvases };
}

/** The export's files under their container folder, named for the active space and the time. */
export async function buildSpaceExport(now: Date = new Date()): Promise<TextExportFile[]> {
  const container = markdownExportFolderName(activeSpace().name, now);
  const files = buildMarkdownExport(await collectExportData(), now);
  return files.map((file) => ({ path: `${container}/${file.path}`, content: file.content }));
}

function zipped(files: readonly TextExportFile[], now: Date): Uint8Array<ArrayBuffer> {
  try {
    return zipTextFiles(files, now);
  } catch (error) {
    throw error instanceof ZipTooLargeError ? new TranslatedError('the-export-holds-too-many-files-for-one-zip-file') : error;
  }
}

/**
 * Writes the active space as Markdown into a folder the person picks, or offers it as a zip where
 * no folder can be picked. Returns the number of files; a cancelled choice raises an abort.
 */
export async function exportMarkdownFolder(): Promise<number> {
  if (!supportsAnyFolder()) {
    const now = new Date();
    const files = await buildSpaceExport(now);
    offerDownload(`${markdownExportFolderName(activeSpace().name, now)}.zip`, 'application/zip', zipped(files, now));
    return files.length;
  }
  // The picker comes first, while the click that asked for it still counts as a user gesture.
  const target = await pickBackupFolder();
  if (!target) throw cancelled();
  const files = await buildSpaceExport();
  for (const file of files) await writeNestedIntoFolder(target, file.path, file.content);
  return files.length;
}

/**
 * Creates one new note per file, in the given order (each note is made as its file's turn comes;
 * the bodies are written several at a time). Returns the number of notes made.
 */
export async function importMarkdownFiles(files: readonly MarkdownFolderFile[]): Promise<number> {
  await eachAtMost(files, BODIES_AT_ONCE, async (file) => {
    const prepared = prepareMarkdownImportFile(file.path, file.contents);
    await createNoteWithBody(prepared.body, { title: prepared.title, tags: prepared.tags });
  });
  return files.length;
}

/**
 * Imports every Markdown file of a folder the person picks as a new note. Returns the number of
 * notes; a cancelled choice raises an abort.
 */
export async function importMarkdownFolder(): Promise<number> {
  if (supportsAnyFolder()) return importMarkdownFiles(await readMarkdownFolder());
  const picked = await chooseFolderFiles();
  if (!picked) throw cancelled();
  return importMarkdownFiles(await readMarkdownFileList(picked));
}
