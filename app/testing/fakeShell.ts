// A desktop shell for Node tests: its file commands act on a real temporary folder and, like the
// native side, answer only inside folders granted in this "process" and approve only what its
// picker returned.
import { closeSync, fsyncSync, linkSync, lstatSync, mkdirSync, openSync, readdirSync, readFileSync, rmSync, unlinkSync, writeFileSync, writeSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import { join } from 'node:path';

const globals = globalThis as Record<string, unknown>;

/** Like the shell: a plain name of a ".zeku" file, nothing a download would rename. */
function isBackupDownloadName(name: string): boolean {
  // eslint-disable-next-line no-control-regex
  return name.length > '.zeku'.length && Buffer.byteLength(name) <= 255 && name.endsWith('.zeku') && !/[/\\\u0000-\u001f\u007f]/.test(name) && !/^[. ]/.test(name) && !name.endsWith(' ');
}

/** "stem (n).ext" for copy n, as the shell numbers a taken name. */
function numberedName(name: string, copy: number): string {
  if (copy === 0) return name;
  const dot = name.lastIndexOf('.');
  return dot > 0 ? `${name.slice(0, dot)} (${copy})${name.slice(dot)}` : `${name} (${copy})`;
}

/**
 * As the shell saves a backup into the downloads folder: a temporary file created there (never
 * through a link), synced, then given the first free name without replacing anything, a link
 * included (a hard link fails on any taken name, as the shell's rename-without-replace does).
 */
function saveNewDownload(folder: string, wanted: string, contents: string): string {
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  const staged = join(folder, `.zeku-save-${randomBytes(12).toString('hex')}`);
  const fd = openSync(staged, 'wx');
  try {
    writeSync(fd, contents);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
  try {
    for (let copy = 0; copy < 10_000; copy++) {
      const name = numberedName(wanted, copy);
      try {
        linkSync(staged, join(folder, name));
        return name;
      } catch (error) {
        if ((error as NodeJS.ErrnoException).code !== 'EEXIST') throw error;
      }
    }
    throw new Error('File exists');
  } finally {
    unlinkSync(staged);
  }
}

/**
 * A shell whose file commands act on a real temporary folder. Like the native side, it answers
 * only inside folders granted in this "process" and only approves what its picker returned.
 * `downloads` is the person's downloads folder (created when first written to).
 */
export function fakeShell(root: string, downloads: string = join(root, 'Downloads')) {
  const approved = new Set<string>();
  const granted = new Set<string>();
  const sent: string[] = [];
  const revealed: string[] = [];
  let nextPick: string | null = null;
  const failures = new Map<string, string>();
  const inside = (path: string) => {
    if (![...granted].some((folder) => path === folder || path.startsWith(`${folder}/`))) {
      throw new Error(`path is outside the allowed scope: ${path}`);
    }
  };
  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    pick_backup_folder: () => {
      if (nextPick === null) return null;
      approved.add(nextPick);
      granted.add(nextPick);
      return nextPick;
    },
    allow_folder: ({ path }) => {
      if (!approved.has(path as string)) throw new Error('folder was not approved by the native picker');
      granted.add(path as string);
      return null;
    },
    'fs.read_dir': ({ path }) => {
      inside(path as string);
      // Listing order is whatever the file system keeps; reversed here so nothing leans on it.
      const entries = readdirSync(path as string, { withFileTypes: true }).reverse().map((entry) => ({
        name: entry.name,
        isDirectory: entry.isDirectory(),
        isFile: entry.isFile(),
        isSymlink: entry.isSymbolicLink(),
      }));
      return { entries, skipped: 0 };
    },
    'fs.read_text_file': ({ path }) => (inside(path as string), readFileSync(path as string, 'utf8')),
    'fs.write_text_file': ({ path, contents }) => {
      inside(path as string);
      writeFileSync(path as string, contents as string);
      return null;
    },
    'fs.mkdir': ({ path, recursive }) => (inside(path as string), mkdirSync(path as string, { recursive: !!recursive }), null),
    'fs.remove': ({ path }) => (inside(path as string), rmSync(path as string), null),
    save_backup_to_downloads: ({ name, contents }) => {
      if (typeof name !== 'string' || !isBackupDownloadName(name)) {
        throw new Error('only a plain name of a .zeku file can be saved to the downloads folder');
      }
      try {
        return { name: saveNewDownload(downloads, name, contents as string), folder: downloads };
      } catch (error) {
        throw new Error(`${downloads}: ${(error as Error).message}`);
      }
    },
    'opener.reveal_item_in_dir': ({ path }) => {
      const file = path as string;
      const inDownloads = file.startsWith(`${downloads}/`) && isBackupDownloadName(file.slice(downloads.length + 1));
      if (!inDownloads) inside(file);
      else if (!lstatSync(file, { throwIfNoEntry: false })?.isFile()) throw new Error('No such file or directory');
      revealed.push(file);
      return null;
    },
  };
  globals.window = {
    __ZEKU_SHELL__: { label: 'main', platform: 'linux', version: '1', identifier: 'x' },
    webkit: {
      messageHandlers: {
        zeku: {
          postMessage: async ({ cmd, args }: { cmd: string; args: Record<string, unknown> }) => {
            sent.push(cmd);
            const failure = failures.get(cmd);
            if (failure !== undefined) {
              failures.delete(cmd);
              throw new Error(failure);
            }
            const command = commands[cmd];
            if (!command) throw new Error(`unknown command ${cmd}`);
            return command(args);
          },
        },
      },
    },
  };
  return {
    sent,
    revealed,
    approved,
    downloads,
    pickNext(path: string | null) {
      nextPick = path;
    },
    /** The next call of the command fails with this text, as the native side rejects. */
    failNext(command: string, message: string) {
      failures.set(command, message);
    },
    restart() {
      granted.clear();
    },
    root,
  };
}

