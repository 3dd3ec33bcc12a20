// The local first run: a vault password, then the recovery code shown once and typed back. Nothing
// is written before the code is confirmed; then the envelopes go first and the registry last, so an
// interruption leaves at most a harmless orphan envelope, never a space that opens unencrypted.
import { useState } from 'react';
import { sealSpace, sealSpaceWithVault, unlockWithRecovery, type SealedSpace, type VaultSealedSpace } from '../../../core/crypto';
import { rememberVaultKey, writeLocalVault } from '../../crypto/localVault';
import { rememberKey, saveSpaceEnvelope } from '../../crypto/spaceKeys';
import { installVaultPackage, parseVaultPackage } from '../../crypto/vaultTransfer';
import { chooseTextFile } from '../../fileTransfer';
import { tr, useLanguage } from '../../i18n';
import { restartApp } from '../../restart';
import { initialiseFirstSpace, LEGACY_SPACE_ID } from '../../spaces';
import { onEnter, PasswordField, PhraseField } from './fields';
import { newPasswordProblem, phraseProblem } from './secretChecks';

const VAULT_PACKAGE_ACCEPT = '.zekuvault,application/json,.json';

interface Sealed {
  name: string;
  vault: SealedSpace;
  space: VaultSealedSpace;
}

function messageOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : tr('could-not-create-space');
}

export function FirstRunScreen({ onDone }: { onDone(): void }) {
  useLanguage();
  const [name, setName] = useState(() => tr('space'));
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [typedCode, setTypedCode] = useState('');
  const [sealed, setSealed] = useState<Sealed | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const start = async () => {
    if (busy || !password || !repeat) return;
    const problem = newPasswordProblem(password, repeat);
    if (problem) return setError(problem);
    setBusy(true);
    setError(null);
    try {
      const vault = await sealSpace(password);
      const space = await sealSpaceWithVault(vault.masterKey);
      setSealed({ name, vault, space });
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const finish = async () => {
    if (!sealed || busy || !typedCode.trim()) return;
    // Named at once, as on the unlock screens, before the slow derivation.
    const problem = phraseProblem(typedCode);
    if (problem) return setError(problem);
    setBusy(true);
    setError(null);
    try {
      if (!(await unlockWithRecovery(sealed.vault.envelope, typedCode))) {
        setError(tr('incorrect-recovery-phrase'));
        return;
      }
      await writeLocalVault(sealed.vault.envelope);
      await saveSpaceEnvelope(LEGACY_SPACE_ID, sealed.space.envelope);
      rememberVaultKey(sealed.vault.masterKey);
      rememberKey(LEGACY_SPACE_ID, sealed.space.masterKey);
      initialiseFirstSpace(sealed.name);
      onDone();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const connectVault = async () => {
    // Vault packages only: the chooser offers no file kind this screen cannot install.
    const text = await chooseTextFile(VAULT_PACKAGE_ACCEPT);
    if (text === null) return;
    const pack = parseVaultPackage(text);
    const installed = pack ? await installVaultPackage(pack).catch(() => false) : false;
    if (!installed) return setError(tr('vault-package-invalid'));
    // The store chose its space when the program started; the installed vault's first space may be
    // another one, so the gate runs again in a fresh start.
    restartApp();
  };

  if (sealed) {
    return (
      <main className="screen first-run" data-testid="first-run-recovery">
        <h1>{tr('save-your-recovery-code')}</h1>
        <p>{tr('the-recovery-code-opens-your-local-vault-if-you-forget-the-password-it-is-shown-once')}</p>
        <p className="recovery-words" data-testid="recovery-words">
          {sealed.vault.recoveryPhrase}
        </p>
        <label>
          {tr('repeat-the-recovery-code')}
          <PhraseField value={typedCode} onChange={(event) => setTypedCode(event.target.value)} onKeyDown={onEnter(() => void finish())} autoFocus />
        </label>
        {error && <p className="screen-message error" role="alert">{error}</p>}
        <button type="button" className="primary" disabled={busy || !typedCode.trim()} onClick={() => void finish()}>
          {tr('finish-local-setup')}
        </button>
      </main>
    );
  }

  return (
    <main className="screen first-run" data-testid="first-run">
      <p className="product">Zeku</p>
      <h1>{tr('start-locally')}</h1>
      <p>{tr('your-data-stays-on-this-device-no-account-or-internet-is-required')}</p>
      <label>
        {tr('name')}
        <input value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <label>
        {tr('local-password')}
        <PasswordField value={password} onChange={(event) => setPassword(event.target.value)} autoFocus />
      </label>
      <label>
        {tr('repeat-password')}
        <PasswordField value={repeat} onChange={(event) => setRepeat(event.target.value)} onKeyDown={onEnter(() => void start())} />
      </label>
      {error && <p className="screen-message error" role="alert">{error}</p>}
      <button type="button" className="primary" disabled={busy || !password || !repeat} onClick={() => void start()}>
        {busy ? tr('creating') : tr('start-zeku')}
      </button>
      <button type="button" className="link-button" onClick={() => void connectVault()}>
        {tr('import-vault-package')}
      </button>
    </main>
  );
}
