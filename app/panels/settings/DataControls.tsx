// The Data section's actions: automatic backup at the top, then saving a backup, restoring from
// one, and the Markdown export and import. Every action shares one busy state and one status line (useDataAction), so none can be
// started twice and each shows its progress and outcome in the same place.
import { useState } from 'react';
import { saveBackupNow, type SavedBackup } from '../../autoBackup';
import { BACKUP_FILE_ACCEPT } from '../../../core/backupFile';
import { validatePortableBackup } from '../../dataTransfer';
import { chooseNamedTextFile } from '../../fileTransfer';
import { tr } from '../../i18n';
import { restartApp } from '../../restart';
import { requestRestoreAfterSafetyCopy } from '../../safetyCopy';
import { revealFile, supportsNativeFolder } from '../../sync/folder';
import { ConfirmDialog } from '../ui/AskDialogs';
import { AutoBackupBlock } from './AutoBackupBlock';
import { MarkdownTransfer } from './MarkdownTransfer';
import { useDataAction, type DataAction } from './useDataAction';

/**
 * Only where no folder can be written: a download cannot be confirmed, so it is at least under way
 * before the page reloads.
 */
const RESTART_AFTER_DOWNLOAD_MS = 800;

interface ChosenBackup {
  name: string;
  text: string;
}

function savedLine(copy: SavedBackup): string {
  return tr('saved-value-to-value', { name: copy.file, folder: copy.folder ?? tr('downloads-folder') });
}

export function DataStatus({ action }: { action: DataAction }) {
  if (!action.status) return null;
  return (
    <p className={action.status.error ? 'error' : 'hint'} role={action.status.error ? 'alert' : 'status'} data-testid="data-status">
      {action.status.text}
    </p>
  );
}

export function DataControls() {
  const action = useDataAction();
  const [chosen, setChosen] = useState<ChosenBackup | null>(null);

  // The saved file, while its line is shown: where the shell wrote it by path, it can be shown there.
  const [saved, setSaved] = useState<SavedBackup | null>(null);
  const save = () =>
    action.run(async () => {
      setSaved(null);
      const copy = await saveBackupNow();
      setSaved(copy);
      return savedLine(copy);
    }, tr('saving-the-backup'));
  const reveal = (copy: SavedBackup) => action.run(async () => ((await revealFile(copy.path!)) ? savedLine(copy) : null));
  // Offered only while the line still tells of that file.
  const revealable = saved?.path && !action.busy && action.status?.text === savedLine(saved) ? saved : null;

  // The file is checked in full before the question is asked: a damaged file is refused at once.
  const choose = () =>
    action.run(async () => {
      const file = await chooseNamedTextFile(BACKUP_FILE_ACCEPT);
      if (!file) return null;
      validatePortableBackup(file.text);
      setChosen(file);
      return null;
    }, tr('checking'));

  const restore = (file: ChosenBackup) =>
    action.run(async () => {
      // The current state is on disk, as the file layer answered, before anything can go wrong.
      const copy = await requestRestoreAfterSafetyCopy(file.text);
      if (copy.kind === 'download') await new Promise((resolve) => setTimeout(resolve, RESTART_AFTER_DOWNLOAD_MS));
      restartApp();
      return tr('restoring');
    }, tr('restoring'));

  return (
    <>
      <AutoBackupBlock />
      <section className="settings-block data-actions" data-testid="data-actions">
        <div className="settings-actions">
          <button type="button" disabled={action.busy} onClick={save} data-testid="save-backup">
            {tr('save-backup')}
          </button>
          <button type="button" className="danger" disabled={action.busy} onClick={choose} data-testid="restore-backup">
            {tr('restore-from-backup')}
          </button>
          <MarkdownTransfer action={action} />
        </div>
        <DataStatus action={action} />
        {revealable && (
          <button type="button" className="link-button" onClick={() => reveal(revealable)} data-testid="show-saved-backup">
            {tr('show-in-folder')}
          </button>
        )}
      </section>
      {chosen && (
        <ConfirmDialog
          title={tr('restore-from-value', { name: chosen.name })}
          description={tr(
            supportsNativeFolder()
              ? 'all-current-notes-and-tasks-will-be-replaced-with-the-files-contents-a-copy-of-the-current-state-will-be-saved-to-a-folder-first-then-zeku-will-restart'
              : 'all-current-notes-and-tasks-will-be-replaced-with-the-files-contents-a-copy-of-the-current-state-will-be-saved-to-downloads-then-zeku-will-restart',
          )}
          confirmLabel={tr('restore')}
          danger
          focusConfirm
          onConfirm={() => restore(chosen)}
          onClose={() => setChosen(null)}
        />
      )}
    </>
  );
}
