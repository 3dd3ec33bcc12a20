// The spaces block of the space settings: the registered spaces with rename and delete, the
// quarantine, connecting a space from a key file and exporting the vault for another device.
import { useState } from 'react';
import { hasLocalVault } from '../../crypto/localVault';
import { createVaultPackage, VAULT_PACKAGE_FILE, vaultPackageText } from '../../crypto/vaultTransfer';
import { deleteSpaceCompletely, purgeQuarantinedSpace } from '../../dataLifecycle';
import { chooseTextFile, offerDownload } from '../../fileTransfer';
import { tr } from '../../i18n';
import { connectSpaceKey } from '../../spaceActions';
import {
  activeSpaceId,
  listSpaces,
  quarantineDaysLeft,
  quarantinedSpaces,
  renameSpace,
  restoreQuarantinedSpace,
  switchSpace,
  type Space,
} from '../../spaces';
import { ConfirmDialog, QuestionDialog } from '../ui/AskDialogs';
import { IconButton } from '../ui/IconButton';
import { Icon } from '../ui/icons';

type Ask = { kind: 'rename'; space: Space } | { kind: 'delete'; space: Space } | null;

function errorMessage(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : tr('could-not-open-local-storage');
}

export function SpacesBlock() {
  const [, setVersion] = useState(0);
  const refresh = () => setVersion((value) => value + 1);
  const [ask, setAsk] = useState<Ask>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const spaces = listSpaces();
  const activeId = activeSpaceId();
  const quarantine = quarantinedSpaces();
  const onlyOne = spaces.length <= 1;

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setMessage(null);
    try {
      await work();
    } catch (error) {
      setMessage(errorMessage(error));
    } finally {
      setBusy(false);
      refresh();
    }
  };

  const remove = (space: Space) =>
    void run(async () => {
      if (!(await deleteSpaceCompletely(space.id))) setMessage(tr('the-space-could-not-be-removed-from-the-account-check-the-connection-and-try-again'));
    });

  const connect = () =>
    void run(async () => {
      const text = await chooseTextFile('.zekukey,application/json,.json');
      if (text === null) return;
      const result = await connectSpaceKey(text);
      if (!result.ok) setMessage(result.message);
      else switchSpace(result.spaceId);
    });

  const exportVault = () => {
    const pack = createVaultPackage();
    if (!pack) return setMessage(tr('vault-package-unavailable'));
    offerDownload(VAULT_PACKAGE_FILE, 'application/json', vaultPackageText(pack));
    setMessage(tr('vault-package-saved'));
  };

  return (
    <section className="settings-block" data-testid="spaces-block" aria-busy={busy}>
      <h4>{tr('spaces')}</h4>
      <p className="hint">{tr('separate-spaces-within-one-installation-switch-between-them-at-the-top-left')}</p>
      <ul className="space-rows">
        {spaces.map((space) => (
          <li key={space.id} className="space-row" data-space-id={space.id}>
            <span className="space-name">
              {space.name}
              {space.id === activeId && tr('open-2')}
            </span>
            <IconButton label={tr('rename-value', { name: space.name })} title={tr('rename')} disabled={busy} onClick={() => setAsk({ kind: 'rename', space })}>
              <Icon name="pencil" />
            </IconButton>
            <IconButton
              label={tr('delete-value', { name: space.name })}
              title={onlyOne ? tr('the-last-space-cannot-be-deleted') : tr('delete')}
              disabled={busy || onlyOne}
              onClick={() => setAsk({ kind: 'delete', space })}
            >
              <Icon name="trash" />
            </IconButton>
          </li>
        ))}
      </ul>
      {quarantine.length > 0 && (
        <>
          <p className="hint">{tr('removed-on-another-device-kept-here-for-thirty-days')}</p>
          <ul className="space-rows">
            {quarantine.map((record) => (
              <li key={record.id} className="space-row">
                <span className="space-name">{record.name}</span>
                <span className="hint">{tr('value-days-left', { count: quarantineDaysLeft(record) })}</span>
                <button
                  type="button"
                  disabled={busy}
                  onClick={() => {
                    restoreQuarantinedSpace(record.id);
                    refresh();
                  }}
                >
                  {tr('restore')}
                </button>
                <IconButton label={tr('delete-now')} disabled={busy} onClick={() => void run(async () => void (await purgeQuarantinedSpace(record.id)))}>
                  <Icon name="trash" />
                </IconButton>
              </li>
            ))}
          </ul>
        </>
      )}
      <div className="settings-actions">
        <button type="button" disabled={busy} onClick={connect}>
          {tr('connect-with-a-key')}
        </button>
        <p className="hint">{tr('to-connect-a-space-from-another-device-select-the-key-file-exported-there-notes-arrive-from-the-sync-server-after-you-enter-the-password')}</p>
        {hasLocalVault() && (
          <>
            <button type="button" disabled={busy} onClick={exportVault}>
              {tr('export-vault-package')}
            </button>
            <p className="hint">{tr('vault-package-transfer-hint')}</p>
          </>
        )}
      </div>
      {message && (
        <p className="settings-message" role="status">
          {message}
        </p>
      )}
      {ask?.kind === 'rename' && (
        <QuestionDialog
          title={tr('rename-space')}
          label={tr('name')}
          initial={ask.space.name}
          confirmLabel={tr('rename')}
          onAnswer={(name) => {
            renameSpace(ask.space.id, name);
            refresh();
          }}
          onClose={() => setAsk(null)}
        />
      )}
      {ask?.kind === 'delete' && (
        <ConfirmDialog
          title={tr('delete-value-2', { name: ask.space.name })}
          description={tr(ask.space.id === activeId ? 'notes-tasks-and-canvases-here-are-deleted-for-good-it-is-open-now-so-zeku-will-switch' : 'notes-tasks-and-canvases-here-are-deleted-for-good')}
          confirmLabel={tr('delete-permanently')}
          danger
          word={ask.space.name}
          onConfirm={() => remove(ask.space)}
          onClose={() => setAsk(null)}
        />
      )}
    </section>
  );
}
