// What the settings button says about sync: its state, title and style names.
import { tr, type TranslationKey } from '../i18n';
import type { SyncStatus } from './connection';

export const STATUS_TEXT: Readonly<Record<SyncStatus, TranslationKey>> = {
  off: 'sync-is-off',
  connecting: 'sync-connecting',
  online: 'sync-online',
  offline: 'sync-offline-edits-are-saved-on-this-device',
  denied: 'sync-the-server-refused-this-connection',
  unreachable: 'sync-the-server-is-not-answering',
  refused: 'sync-changes-are-not-reaching-the-server',
};

/** Sync counts as on with a cloud account or enabled settings; otherwise the button shows "off". */
export function shownSyncState(status: SyncStatus, syncOn: boolean): SyncStatus {
  return syncOn ? status : 'off';
}

export function badgeTitle(shown: SyncStatus): string {
  return `${tr('settings')} · ${tr(STATUS_TEXT[shown])}`;
}

export function badgeClasses(shown: SyncStatus): string {
  return `icon-button settings-trigger sync-settings-trigger sync-badge-${shown}`;
}
