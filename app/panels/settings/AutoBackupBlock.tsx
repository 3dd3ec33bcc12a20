// The automatic-backup block at the top of the Data section: what automatic backup is in this
// setting, said plainly (a folder, a reminder, or off), and the buttons that change it.
import { chooseBackupFolder, disableBackup, enableReminderBackup, hasCloudAccountOnDevice, openBackupFolder, supportsFolderBackup } from '../../autoBackup';
import type { BackupSettings } from '../../backupSchedule';
import { isSpaceLocked } from '../../crypto/spaceKeys';
import { localeTag, tr } from '../../i18n';
import { SPACE_ID } from '../../store';
import { useBackupSettings } from './useBackupSettings';
import { useDataAction } from './useDataAction';

function modeText(settings: BackupSettings): string {
  if (settings.mode === 'folder') return tr('folder-value', { name: settings.folderName || '—' });
  return tr(settings.mode === 'reminder' ? 'backup-reminder' : 'backup-off');
}

export function AutoBackupBlock() {
  const settings = useBackupSettings();
  const action = useDataAction('could-not-change-the-setting');
  if (!settings) return null;
  const folders = supportsFolderBackup();
  const change = (work: () => Promise<unknown>) => action.run(async () => {
    await work();
    return null;
  });
  return (
    <section className="settings-block auto-backup" data-testid="auto-backup">
      <h4>
        {tr('automatic-backup')}: <span data-testid="auto-backup-mode">{modeText(settings)}</span>
      </h4>
      <p className="hint">
        {tr(
          folders
            ? 'every-three-days-zeku-replaces-only-the-temporary-copy-about-once-a-month-it-adds-a-permanent-one-and-never-deletes-it'
            : 'this-shell-cant-write-to-an-arbitrary-folder-so-zeku-will-remind-you-every-three-days-to-save-a-permanent-copy',
        )}
        {settings.mode === 'reminder' && hasCloudAccountOnDevice() && (
          <> {tr('with-an-account-the-server-keeps-a-copy-so-the-reminder-stays-quiet-choose-a-folder-for-a-local-one')}</>
        )}
      </p>
      {isSpaceLocked(SPACE_ID) && (
        <p className="hint warning">
          {tr('the-space-is-under-a-password-but-the-backup-file-itself-is-not-encrypted-otherwise-it-wouldnt-be-a-safety-net-for-a-forgotten-password-keep-it-somewhere-safe')}
        </p>
      )}
      <div className="settings-actions">
        {folders ? (
          <button type="button" disabled={action.busy} onClick={() => change(chooseBackupFolder)} data-testid="choose-backup-folder">
            {tr(settings.mode === 'folder' ? 'choose-another-folder' : 'choose-folder')}
          </button>
        ) : (
          settings.mode !== 'reminder' && (
            <button type="button" disabled={action.busy} onClick={() => change(enableReminderBackup)}>
              {tr('enable-backup-reminders')}
            </button>
          )
        )}
        {settings.mode === 'folder' && (
          <button type="button" disabled={action.busy} onClick={() => change(openBackupFolder)}>
            {tr('open-folder')}
          </button>
        )}
        {settings.mode !== 'off' && (
          <button type="button" disabled={action.busy} onClick={() => change(disableBackup)} data-testid="disable-backup">
            {tr('disable')}
          </button>
        )}
      </div>
      {settings.lastRunAt && (
        <p className="hint" data-testid="last-copy">
          {tr('last-copy-value', { moment: new Date(settings.lastRunAt).toLocaleString(localeTag()) })}
        </p>
      )}
      {settings.lastError && (
        <p className="error" role="alert">
          {settings.lastError}
        </p>
      )}
      {action.status?.error && (
        <p className="error" role="alert">
          {action.status.text}
        </p>
      )}
    </section>
  );
}
