// A desktop shell for Node tests: its file commands act on a real temporary folder and, like the
// native side, answer only inside folders granted in this "process" and approve only what its
// picker returned.
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';

const globals = globalThis as Record<string, unknown>;

/**
 * A shell whose file commands act on a real temporary folder. Like the native side, it answers
 * only inside folders granted in this "process" and only approves what its picker returned.
 */
export function fakeShell(root: string) {
  const approved = new Set<string>();
  const granted = new Set<string>();
  const sent: string[] = [];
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
    'opener.reveal_item_in_dir': () => null,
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
    approved,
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

