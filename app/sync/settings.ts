// The hand-configured sync destination of this installation, under "zeku:sync". It belongs to the
// device and is never synchronised: getting the sync setting through sync would be circular.
export const SYNC_SETTINGS_KEY = 'zeku:sync';

export interface SyncSettings {
  /** WebSocket URL of a self-hosted server, already in ws: or wss: form. */
  url: string;
  token: string;
  enabled: boolean;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/**
 * Missing or unreadable settings read as empty and off. Address and token are trimmed on every
 * read: a phone keyboard appends a space after autocompletion, and the server compares tokens byte
 * for byte.
 */
export function readSyncSettings(): SyncSettings {
  try {
    const raw = localStorage.getItem(SYNC_SETTINGS_KEY);
    const value: unknown = raw === null ? null : JSON.parse(raw);
    if (!isRecord(value)) return { url: '', token: '', enabled: false };
    return {
      url: typeof value.url === 'string' ? value.url.trim() : '',
      token: typeof value.token === 'string' ? value.token.trim() : '',
      enabled: value.enabled === true,
    };
  } catch {
    return { url: '', token: '', enabled: false };
  }
}

/** Raises when the device storage refuses the write, so the settings can say it was not kept. */
export function writeSyncSettings(settings: SyncSettings): void {
  localStorage.setItem(SYNC_SETTINGS_KEY, JSON.stringify({ url: settings.url.trim(), token: settings.token.trim(), enabled: settings.enabled }));
}

export function removeSyncSettings(): void {
  try {
    localStorage.removeItem(SYNC_SETTINGS_KEY);
  } catch {
    // a failed removal leaves the entry; the next read decides again
  }
}

/** Whether an address can be handed to a WebSocket: ws: or wss: with a host. */
export function isSyncUrl(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return (url.protocol === 'ws:' || url.protocol === 'wss:') && url.host !== '';
  } catch {
    return false;
  }
}

/** The token as the settings show it back: never in full. */
export function maskedToken(token: string): string {
  if (token === '') return '';
  return token.length <= 4 ? '•'.repeat(token.length) : `${'•'.repeat(Math.min(8, token.length - 4))}${token.slice(-4)}`;
}
