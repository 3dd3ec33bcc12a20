// The screens that stand instead of the workspace while a key is missing: the local vault's and a
// password space's. Both have a password mode and a recovery mode; unknown phrase words are named at
// once, before the slow derivation, and the action button shows its busy label meanwhile.
import { useEffect, useRef, useState } from 'react';
import { resetPasswordWithRecovery, unlockWithPassword } from '../../../core/crypto';
import { resetLocalVaultPassword, unlockLocalVaultWithPassword, unlockLocalVaultWithRecovery } from '../../crypto/localVault';
import { isPasswordSpaceEnvelope, rememberKey, saveSpaceEnvelope, spaceEnvelope } from '../../crypto/spaceKeys';
import { tr, useLanguage } from '../../i18n';
import { activeSpace } from '../../spaces';
import { onEnter, PasswordField, PhraseField } from './fields';
import { newPasswordProblem, phraseProblem } from './secretChecks';
import { useAttempt } from './useAttempt';

type Mode = 'password' | 'recovery';

/** The state both unlock screens share: mode, fields, busy flag, error, and focus on each mode change. */
function useUnlockForm() {
  const [mode, setModeState] = useState<Mode>('password');
  const [secret, setSecret] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const attempt = useAttempt();
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), [mode]);
  const setMode = (next: Mode) => {
    setModeState(next);
    setSecret('');
    setNewPassword('');
    attempt.setMessage(null);
  };
  return { mode, setMode, secret, setSecret, newPassword, setNewPassword, busy: attempt.busy, error: attempt.message, field, attempt: attempt.run };
}

type Form = ReturnType<typeof useUnlockForm>;

function SecretInput({ form, placeholder }: { form: Form; placeholder: string }) {
  return form.mode === 'password' ? (
    <PasswordField ref={form.field} value={form.secret} placeholder={placeholder} aria-label={placeholder} onChange={(event) => form.setSecret(event.target.value)} />
  ) : (
    <PhraseField ref={form.field} value={form.secret} placeholder={tr('twelve-words-separated-by-spaces')} aria-label={tr('recovery-code')} onChange={(event) => form.setSecret(event.target.value)} />
  );
}

/**
 * After the vault was opened with the recovery code: the code was needed because the password was
 * lost, so a new one is offered at once, while the code is still at hand. "Later" goes on without.
 */
function NewVaultPassword({ phrase, onDone }: { phrase: string; onDone(): void }) {
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const attempt = useAttempt();
  const save = () =>
    void attempt.run(async () => {
      const problem = newPasswordProblem(password, repeat);
      if (problem) return problem;
      if (!(await resetLocalVaultPassword(phrase, password))) return tr('incorrect-recovery-phrase');
      onDone();
      return null;
    });
  return (
    <main className="screen unlock" data-testid="vault-new-password">
      <h1>{tr('set-a-new-password')}</h1>
      <p>{tr('opened-with-the-recovery-code-set-a-new-password')}</p>
      <PasswordField value={password} placeholder={tr('new-password')} aria-label={tr('new-password')} onChange={(event) => setPassword(event.target.value)} autoFocus />
      <PasswordField value={repeat} placeholder={tr('repeat-password')} aria-label={tr('repeat-password')} onChange={(event) => setRepeat(event.target.value)} onKeyDown={onEnter(save)} />
      {attempt.message && <p className="screen-message error" role="alert">{attempt.message}</p>}
      <button type="button" className="primary" disabled={attempt.busy || !password || !repeat} onClick={save}>
        {attempt.busy ? tr('changing') : tr('save')}
      </button>
      <button type="button" className="link-button" disabled={attempt.busy} onClick={onDone}>
        {tr('later')}
      </button>
    </main>
  );
}

export function VaultUnlockScreen({ onDone }: { onDone(): void }) {
  useLanguage();
  const form = useUnlockForm();
  const [recoveredWith, setRecoveredWith] = useState<string | null>(null);
  const open = () =>
    void form.attempt(async () => {
      if (!form.secret.trim()) return null;
      const spaceId = activeSpace().id;
      if (form.mode === 'password') {
        if (!(await unlockLocalVaultWithPassword(form.secret, spaceId))) return tr('incorrect-password');
      } else {
        const problem = phraseProblem(form.secret);
        if (problem) return problem;
        if (!(await unlockLocalVaultWithRecovery(form.secret, spaceId))) return tr('incorrect-recovery-phrase');
        setRecoveredWith(form.secret);
        return null;
      }
      onDone();
      return null;
    });
  if (recoveredWith !== null) return <NewVaultPassword phrase={recoveredWith} onDone={onDone} />;
  return (
    <main className="screen unlock" data-testid="vault-unlock" onKeyDown={onEnter(open)}>
      <h1>{activeSpace().name}</h1>
      <p>{tr(form.mode === 'password' ? 'this-local-vault-is-password-protected' : 'enter-your-recovery-code-to-open-the-local-vault')}</p>
      <SecretInput form={form} placeholder={tr('local-password')} />
      {form.error && <p className="screen-message error" role="alert">{form.error}</p>}
      <button type="button" className="primary" disabled={form.busy || !form.secret.trim()} onClick={open}>
        {form.busy ? tr('opening') : tr('open')}
      </button>
      <button type="button" className="link-button" onClick={() => form.setMode(form.mode === 'password' ? 'recovery' : 'password')}>
        {tr(form.mode === 'password' ? 'forgot-your-password-use-recovery-phrase' : 'back-to-password')}
      </button>
      <p className="hint">{tr('the-local-vault-is-encrypted-on-this-device')}</p>
    </main>
  );
}

export function SpaceUnlockScreen({ onDone }: { onDone(): void }) {
  useLanguage();
  const form = useUnlockForm();
  const space = activeSpace();
  const envelope = spaceEnvelope(space.id);
  if (!isPasswordSpaceEnvelope(envelope)) return null;
  const open = () =>
    void form.attempt(async () => {
      if (!form.secret.trim()) return null;
      if (form.mode === 'password') {
        const key = await unlockWithPassword(envelope, form.secret);
        if (!key) return tr('incorrect-password');
        rememberKey(space.id, key);
      } else {
        const problem = phraseProblem(form.secret) ?? newPasswordProblem(form.newPassword, null);
        if (problem) return problem;
        const renewed = await resetPasswordWithRecovery(envelope, form.secret, form.newPassword);
        if (!renewed) return tr('incorrect-recovery-phrase');
        await saveSpaceEnvelope(space.id, renewed);
        const key = await unlockWithPassword(renewed, form.newPassword);
        if (!key) return tr('could-not-open-with-the-new-password');
        rememberKey(space.id, key);
      }
      onDone();
      return null;
    });
  return (
    <main className="screen unlock" data-testid="space-unlock" onKeyDown={onEnter(open)}>
      <h1>{space.name}</h1>
      <p>
        {tr(form.mode === 'password' ? 'this-space-is-password-protected' : 'enter-the-twelve-words-saved-when-you-set-the-password-then-choose-a-new-password')}
      </p>
      <SecretInput form={form} placeholder={tr('password')} />
      {form.mode === 'recovery' && (
        <PasswordField value={form.newPassword} placeholder={tr('new-password')} aria-label={tr('new-password')} onChange={(event) => form.setNewPassword(event.target.value)} />
      )}
      {form.error && <p className="screen-message error" role="alert">{form.error}</p>}
      <button type="button" className="primary" disabled={form.busy || !form.secret.trim()} onClick={open}>
        {form.busy ? tr('opening') : tr(form.mode === 'password' ? 'open' : 'open-and-change-password')}
      </button>
      <button type="button" className="link-button" onClick={() => form.setMode(form.mode === 'password' ? 'recovery' : 'password')}>
        {tr(form.mode === 'password' ? 'forgot-your-password-use-recovery-phrase' : 'back-to-password')}
      </button>
      <p className="hint">{tr('this-spaces-data-is-encrypted-without-the-password-or-phrase-no-one-can-open-it-not-even-zeku')}</p>
    </main>
  );
}
