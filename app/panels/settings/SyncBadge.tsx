// The settings button, coloured by the sync state.
import { tr, useLanguage } from '../../i18n';
import { badgeClasses, badgeTitle, shownSyncState } from '../../sync/badge';
import { readSyncSettings } from '../../sync/settings';
import { syncTarget } from '../../sync/sync';
import { Icon } from '../ui/icons';
import { useSyncStatus } from './useSync';

export function SyncBadge({ onClick }: { onClick(): void }) {
  useLanguage();
  const { status } = useSyncStatus();
  const shown = shownSyncState(status, readSyncSettings().enabled || syncTarget() !== null);
  const title = badgeTitle(shown);
  return (
    // The accessible name stays the action's; the state is its description.
    <button type="button" className={badgeClasses(shown)} title={title} aria-label={tr('open-settings')} aria-description={title} onClick={onClick}>
      <Icon name="settings" />
    </button>
  );
}
