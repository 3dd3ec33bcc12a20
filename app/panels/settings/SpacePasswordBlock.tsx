// The space password block: locking an empty space with a password (the phrase shown once, nothing
// written until it is confirmed), changing a password space's password and exporting its key, and
// the vault password's change and reset.
import { useState } from 'react';
import { changePassword, sealSpace, type SealedSpace } from '../../../core/crypto';
import { createSpaceKeyPackage } from '../../crypto/keyTransfer';
import { changeLocalVaultPassword, resetLocalVaultPassword } from '../../crypto/localVault';
import { isPasswordSpaceEnvelope, isVaultSpaceEnvelope, saveSpaceEnvelope, spaceEnvelope } from '../../crypto/spaceKeys';
import { lockSpaceAndRestart } from '../../dataLifecycle';
import { offerDownload } from '../../fileTransfer';
import { tr } from '../../i18n';
import { spaceIsEmpty } from '../../spaceActions';
import { activeSpace } from '../../spaces';
import { workspace } from '../../store';
import { onEnter, PasswordField, PhraseField } from '../screens/fields';
import { newPasswordProblem, phraseProblem } from '../screens/secretChecks';
import { useAttempt } from '../screens/useAttempt';
import { ConfirmDialog } from '../ui/AskDialogs';

/** A form's fields, with the busy flag, message and runner of its slow step. */
function useForm<T extends string>(fields: readonly T[]) {
  const empty = Object.fromEntries(fields.map((name) => [name, ''])) as Record<T, string>;
  const [values, setValues] = useState(empty);
  const attempt = useAttempt();
  const field = (name: T) => ({ value: values[name], onChange: (event: { target: { value: string } }) => setValues((was) => ({ ...was, [name]: event.target.value })) });
  return { values, field, ...attempt, clear: () => setValues(empty) };
}

/** "Key for another device": the key file, named so that several of them can be told apart. */
export function keyFileName(spaceName: string): string {
  const part = spaceName.replace(/[^\p{L}\p{N}]+/gu, '-').slice(0, 40);
  return `zeku-key-${part.replace(/^-+|-+$/g, '') || tr('space-word')}.zekukey`;
}

function SetPassword({ onCancel }: { onCancel(): void }) {
  const form = useForm(['password', 'repeat'] as const);
  const [sealed, setSealed] = useState<SealedSpace | null>(null);
  const seal = () =>
    void form.run(async () => {
      const problem = newPasswordProblem(form.values.password, form.values.repeat, undefined, 'passwords-do-not-match-2');
      if (problem) return problem;
      // Kept in memory only until the phrase is confirmed as written down.
      setSealed(await sealSpace(form.values.password));
      return null;
    });
  const finish = () =>
    void form.run(async () => {
      if (!sealed) return null;
      try {
        await lockSpaceAndRestart(sealed.envelope);
        return null;
      } catch (error) {
        const reason = (error as { message?: unknown } | null)?.message;
        return typeof reason === 'string' && reason !== '' ? tr('could-not-lock-space-reason', { reason }) : tr('could-not-lock-space');
      }
    });
  if (sealed) {
    return (
      <div className="settings-form" data-testid="lock-phrase">
        <p>{tr('local-recovery-words-advice')}</p>
        <p className="recovery-words">{sealed.recoveryPhrase}</p>
        <p className="hint">{tr('lock-restarts-zeku-advice')}</p>
        {form.message && <p className="settings-message" role="alert">{form.message}</p>}
        <button type="button" className="primary" disabled={form.busy} onClick={finish}>
          {form.busy ? tr('locking') : tr('saved-restart')}
        </button>
      </div>
    );
  }
  return (
    <div className="settings-form">
      <PasswordField aria-label={tr('password')} placeholder={tr('password')} {...form.field('password')} autoFocus />
      <PasswordField aria-label={tr('repeat-password')} placeholder={tr('repeat-password')} {...form.field('repeat')} onKeyDown={onEnter(seal)} />
      {form.message && <p className="settings-message" role="alert">{form.message}</p>}
      <div className="dialog-actions">
        <button type="button" onClick={onCancel}>
          {tr('cancel')}
        </button>
        <button type="button" className="primary" disabled={form.busy} onClick={seal}>
          {form.busy ? tr('locking') : tr('lock')}
        </button>
      </div>
    </div>
  );
}

function ChangeSpacePassword({ spaceId, onClose, onDone }: { spaceId: string; onClose(): void; onDone(message: string): void }) {
  const form = useForm(['current', 'next'] as const);
  const change = () =>
    void form.run(async () => {
      const envelope = spaceEnvelope(spaceId);
      if (!isPasswordSpaceEnvelope(envelope)) return null;
      const problem = newPasswordProblem(form.values.next, null, 'use-at-least-12-characters-better-several-words');
      if (problem) return problem;
      const changed = await changePassword(envelope, form.values.current, form.values.next);
      if (!changed) return tr('the-current-password-did-not-match');
      await saveSpaceEnvelope(spaceId, changed);
      onDone(tr('password-changed-the-recovery-phrase-is-the-same'));
      return null;
    });
  return (
    <div className="settings-form">
      <PasswordField aria-label={tr('current')} placeholder={tr('current')} {...form.field('current')} autoFocus />
      <PasswordField aria-label={tr('new')} placeholder={tr('new')} {...form.field('next')} onKeyDown={onEnter(change)} />
      {form.message && <p className="settings-message" role="alert">{form.message}</p>}
      <div className="dialog-actions">
        <button type="button" onClick={onClose}>
          {tr('cancel')}
        </button>
        <button type="button" className="primary" disabled={form.busy} onClick={change}>
          {form.busy ? tr('changing') : tr('change')}
        </button>
      </div>
    </div>
  );
}

function VaultPasswordForm({ mode, onClose, onDone }: { mode: 'change' | 'reset'; onClose(): void; onDone(message: string): void }) {
  const form = useForm(['secret', 'next', 'repeat'] as const);
  const save = () =>
    void form.run(async () => {
      const { secret, next, repeat } = form.values;
      const problem = (mode === 'reset' ? phraseProblem(secret) : null) ?? newPasswordProblem(next, repeat, undefined, 'passwords-do-not-match-2');
      if (problem) return problem;
      const done = mode === 'change' ? await changeLocalVaultPassword(secret, next) : await resetLocalVaultPassword(secret, next);
      if (!done) return tr(mode === 'change' ? 'incorrect-password' : 'incorrect-recovery-phrase');
      form.clear();
      onDone(tr('local-vault-password-changed'));
      return null;
    });
  return (
    <div className="settings-form" data-testid={`vault-password-${mode}`}>
      {mode === 'change' ? (
        <PasswordField aria-label={tr('current')} placeholder={tr('current')} {...form.field('secret')} autoFocus />
      ) : (
        <PhraseField aria-label={tr('recovery-code')} placeholder={tr('recovery-code')} {...form.field('secret')} autoFocus />
      )}
      <PasswordField aria-label={tr('new-password')} placeholder={tr('new-password')} {...form.field('next')} />
      <PasswordField aria-label={tr('repeat-password')} placeholder={tr('repeat-password')} {...form.field('repeat')} onKeyDown={onEnter(save)} />
      {form.message && <p className="settings-message" role="alert">{form.message}</p>}
      <div className="dialog-actions">
        <button type="button" onClick={onClose}>
          {tr('cancel')}
        </button>
        <button type="button" className="primary" disabled={form.busy} onClick={save}>
          {tr('save')}
        </button>
      </div>
    </div>
  );
}

type Open = 'set' | 'change' | 'vault-change' | 'vault-reset' | null;

export function SpacePasswordBlock() {
  const [open, setOpen] = useState<Open>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [warningKeyFile, setWarningKeyFile] = useState(false);
  const space = activeSpace();
  const envelope = spaceEnvelope(space.id);
  const done = (text: string) => {
    setOpen(null);
    setMessage(text);
  };
  const exportKey = () => {
    const text = createSpaceKeyPackage(space.id, space.name);
    if (!text) return;
    offerDownload(keyFileName(space.name), 'application/json', text);
    setMessage(tr('key-file-saved-move-it-to-the-other-device-and-connect-it-there-under-spaces'));
  };
  let body;
  if (isPasswordSpaceEnvelope(envelope)) {
    body = (
      <>
        <p>{tr('value-is-under-a-password-data-on-disk-is-encrypted', { name: space.name })}</p>
        {open === 'change' ? (
          <ChangeSpacePassword spaceId={space.id} onClose={() => setOpen(null)} onDone={done} />
        ) : (
          <button type="button" onClick={() => setOpen('change')}>
            {tr('change-password')}
          </button>
        )}
        <p className="hint">{tr('a-password-alone-will-not-open-this-space-elsewhere-the-file-carries-the-key')}</p>
        <button type="button" onClick={() => setWarningKeyFile(true)}>
          {tr('key-for-another-device')}
        </button>
        {/* Said before the file exists: with it, the password can be guessed offline at leisure. */}
        {warningKeyFile && (
          <ConfirmDialog
            title={tr('key-for-another-device')}
            description={tr('exported-key-file-advice')}
            confirmLabel={tr('save')}
            focusConfirm
            onConfirm={exportKey}
            onClose={() => setWarningKeyFile(false)}
          />
        )}
      </>
    );
  } else if (isVaultSpaceEnvelope(envelope)) {
    body = (
      <>
        <p>{tr('new-spaces-use-the-local-vault-password')}</p>
        {open === 'vault-change' || open === 'vault-reset' ? (
          <VaultPasswordForm key={open} mode={open === 'vault-change' ? 'change' : 'reset'} onClose={() => setOpen(null)} onDone={done} />
        ) : (
          <div className="settings-actions">
            <button type="button" onClick={() => setOpen('vault-change')}>
              {tr('change-password')}
            </button>
            <button type="button" onClick={() => setOpen('vault-reset')}>
              {tr('reset-password-with-recovery')}
            </button>
          </div>
        )}
      </>
    );
  } else {
    const empty = spaceIsEmpty(workspace);
    body = (
      <>
        <p>{tr('the-password-encrypts-the-entire-space-without-it-or-the-recovery-phrase-nobody-including-zeku-can-open-the-data')}</p>
        {!empty && <p className="hint">{tr('this-space-already-contains-notes-and-cannot-be-encrypted-in-place-safely-export-a-backup-from-data-and-attach-it-in-a-new-password-protected-space')}</p>}
        {empty &&
          (open === 'set' ? (
            <SetPassword onCancel={() => setOpen(null)} />
          ) : (
            <button type="button" onClick={() => setOpen('set')}>
              {tr('set-password')}
            </button>
          ))}
      </>
    );
  }
  return (
    <section className="settings-block" data-testid="space-password-block">
      <h4>{tr('space-password')}</h4>
      {body}
      {message && (
        <p className="settings-message" role="status">
          {message}
        </p>
      )}
    </section>
  );
}
