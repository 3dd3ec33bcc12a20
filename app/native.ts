// The one door to the desktop shell. Everything the interface asks of the native side goes
// through `invoke`; in a plain browser there is no shell and every call says so.

/** What the shell writes into every page it hosts before any script of ours runs. */
export interface ShellMarker {
  /** The window's label: "main" or "note-…". */
  label: string;
  platform: 'linux';
  version: string;
  identifier: string;
}

export interface FolderEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/**
 * A folder's entries. A name that is not UTF-8 cannot be named back to the shell, so it is left
 * out and only counted in `skipped`.
 */
export interface FolderListing {
  entries: FolderEntry[];
  skipped: number;
}

export interface NativeBiometricResult {
  ok: boolean;
  value: string;
}

/** Every command the interface may send, with its arguments and its answer. */
export interface CommandMap {
  // The application's own commands.
  pick_backup_folder: { args: { title: string }; result: string | null };
  allow_folder: { args: { path: string }; result: null };
  portable_info: { args: Record<string, never>; result: { data_dir: string; backups_dir: string } | null };
  portable_started: { args: Record<string, never>; result: null };
  portable_update: { args: { url: string; signature: string }; result: null };
  biometric_state: { args: Record<string, never>; result: { available: boolean; slots: string[] } };
  biometric_save: {
    args: { slot: string; secret: string; reason: string; cancel: string };
    result: NativeBiometricResult;
  };
  biometric_open: { args: { slot: string; reason: string; cancel: string }; result: NativeBiometricResult };
  biometric_forget: { args: { slot: string }; result: null };
  paint_title_bar: { args: { dark: boolean }; result: null };
  title_bar_double_click: { args: Record<string, never>; result: null };
  native_paste: { args: Record<string, never>; result: boolean };
  /** A new ".zeku" file in the person's downloads folder, answered once on disk: its name and the folder. */
  save_backup_to_downloads: { args: { name: string; contents: string }; result: { name: string; folder: string } };

  // Facilities of the shell.
  'app.version': { args: Record<string, never>; result: string };
  'app.identifier': { args: Record<string, never>; result: string };
  'app.name': { args: Record<string, never>; result: string };
  'clipboard.read_text': { args: Record<string, never>; result: string };
  'clipboard.write_text': { args: { text: string }; result: null };
  'dialog.open': { args: { title?: string; directory?: boolean }; result: string | null };
  'dialog.message': { args: { title?: string; message: string; kind?: 'info' | 'warning' | 'error' }; result: null };
  'dialog.confirm': {
    args: { title?: string; message: string; ok_label?: string; cancel_label?: string };
    result: boolean;
  };
  'event.emit': { args: { event: string; payload?: unknown }; result: null };
  'event.emit_to': { args: { target: string; event: string; payload?: unknown }; result: null };
  'fs.read_dir': { args: { path: string }; result: FolderListing };
  'fs.read_text_file': { args: { path: string }; result: string };
  'fs.write_text_file': { args: { path: string; contents: string }; result: null };
  'fs.exists': { args: { path: string }; result: boolean };
  'fs.remove': { args: { path: string; recursive?: boolean }; result: null };
  'fs.mkdir': { args: { path: string; recursive?: boolean }; result: null };
  'opener.open_url': { args: { url: string }; result: null };
  'opener.reveal_item_in_dir': { args: { path: string }; result: null };
  'process.exit': { args: { code?: number }; result: null };
  'process.restart': { args: Record<string, never>; result: null };
  'webview.create_webview_window': {
    args: {
      label: string;
      url: string;
      title?: string;
      width?: number;
      height?: number;
      min_width?: number;
      min_height?: number;
    };
    result: null;
  };
  'window.get_all_windows': { args: Record<string, never>; result: string[] };
  'window.set_focus': { args: { label?: string }; result: null };
  'window.title': { args: { label?: string }; result: string };
  'window.set_title': { args: { label?: string; title: string }; result: null };
  'window.is_always_on_top': { args: { label?: string }; result: boolean };
  'window.set_always_on_top': { args: { label?: string; value: boolean }; result: null };
  'window.start_dragging': { args: { label?: string }; result: null };
  'window.inner_size': { args: { label?: string }; result: { width: number; height: number } };
  'window.scale_factor': { args: { label?: string }; result: number };
}

export type CommandName = keyof CommandMap;
export type CommandArgs<K extends CommandName> = CommandMap[K]['args'];
export type CommandResult<K extends CommandName> = CommandMap[K]['result'];

/** Raised by `invoke` in a page that no shell hosts (a browser tab, a test in Node). */
export class NoShellError extends Error {
  constructor(command: string) {
    super(`no desktop shell: ${command} is unavailable`);
    this.name = 'NoShellError';
  }
}

interface ChannelHost {
  __ZEKU_SHELL__?: ShellMarker;
  webkit?: { messageHandlers?: { zeku?: { postMessage(message: unknown): Promise<unknown> } } };
}

function host(): ChannelHost | null {
  return typeof window === 'undefined' ? null : (window as unknown as ChannelHost);
}

/** The shell's marker for this page, or null in a browser. */
export function shellMarker(): ShellMarker | null {
  const marker = host()?.__ZEKU_SHELL__;
  return marker && typeof marker.label === 'string' ? marker : null;
}

export function shellPresent(): boolean {
  return shellMarker() !== null && !!host()?.webkit?.messageHandlers?.zeku;
}

/** The label of this page's window, or null in a browser. */
export function windowLabel(): string | null {
  return shellMarker()?.label ?? null;
}

/**
 * Sends one command. Resolves with its JSON answer; rejects with an Error whose message is the
 * command's own error text, or with NoShellError when there is no shell.
 */
export async function invoke<K extends CommandName>(name: K, args: CommandArgs<K>): Promise<CommandResult<K>> {
  const channel = host()?.webkit?.messageHandlers?.zeku;
  if (!shellMarker() || !channel) throw new NoShellError(name);
  try {
    return (await channel.postMessage({ cmd: name, args })) as CommandResult<K>;
  } catch (error) {
    // The engine hands back its own error object; keep only the command's text.
    throw new Error(error instanceof Error ? error.message : String(error));
  }
}

/** An event delivered by the shell from this or another window. */
export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
  /** The label of the window that emitted it. */
  source: string;
}

/** The DOM event the shell's page script fires for every delivered shell event. */
export const SHELL_EVENT = 'zeku-shell-event';

/** Listens for a shell event by name; returns the function that stops listening. */
export function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): () => void {
  const target = host() as unknown as EventTarget | null;
  if (!target || !shellPresent()) return () => {};
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<ShellEvent<T>>).detail;
    if (detail && detail.event === event) handler(detail);
  };
  target.addEventListener(SHELL_EVENT, onEvent);
  return () => target.removeEventListener(SHELL_EVENT, onEvent);
}

/** Sends an event to every window, this one included. */
export function emit(event: string, payload?: unknown): Promise<null> {
  return invoke('event.emit', { event, payload });
}

/** Sends an event to the window with the given label. */
export function emitTo(target: string, event: string, payload?: unknown): Promise<null> {
  return invoke('event.emit_to', { target, event, payload });
}
