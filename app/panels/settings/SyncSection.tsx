// The Sync section: the server's address and token, the status with its diagnosis, and the switch.
// The saved token is never shown back in full.
import { useState } from 'react';
import { tr } from '../../i18n';
import { STATUS_TEXT } from '../../sync/badge';
import { isSyncUrl, maskedToken, readSyncSettings, writeSyncSettings } from '../../sync/settings';
import { restartSync, stopSync } from '../../sync/sync';
import { useSyncStatus } from './useSync';

export function SyncSection() {
  const saved = readSyncSettings();
  const [url, setUrl] = useState(saved.url);
  const [token, setToken] = useState('');
  const [error, setError] = useState('');
  const [enabled, setEnabled] = useState(saved.enabled);
  const { status, reason } = useSyncStatus();

  const turnOn = () => {
    const nextToken = token.trim() || saved.token;
    if (!isSyncUrl(url)) return setError(tr('sync-address-must-begin-with-ws-or-wss'));
    if (nextToken === '') return setError(tr('enter-the-token-set-on-the-server'));
    try {
      writeSyncSettings({ url, token: nextToken, enabled: true });
    } catch {
      return setError(tr('sync-settings-could-not-be-saved'));
    }
    setError('');
    setToken('');
    setEnabled(true);
    void restartSync().catch(() => undefined);
  };

  const turnOff = () => {
    try {
      writeSyncSettings({ ...readSyncSettings(), enabled: false });
    } catch {
      return setError(tr('sync-settings-could-not-be-saved'));
    }
    setEnabled(false);
    stopSync();
  };

  return (
    <section className="settings-block sync-settings" data-testid="sync-settings">
      <p className={`sync-status sync-badge-${enabled ? status : 'off'}`} data-testid="sync-status" role="status">
        {tr('sync-status')}: {tr(STATUS_TEXT[enabled ? status : 'off'])}
        {enabled && reason !== '' && <span className="hint"> — {reason}</span>}
      </p>
      {enabled && status === 'denied' && <p className="hint">{tr('sync-rejected-advice')}</p>}
      {enabled && status === 'unreachable' && (
        <p className="hint">
          {tr('sync-unreachable-advice-before-command')} <code>zeku-sync-server --data DIR --token-file FILE</code>{' '}
          {tr('sync-unreachable-advice-after-command')}
        </p>
      )}
      <label>
        {tr('address')}
        <input type="url" value={url} placeholder="ws://127.0.0.1:8787" spellCheck={false} onChange={(e) => setUrl(e.target.value)} data-testid="sync-url" />
      </label>
      <label>
        {tr('token')}
        <input
          type="password"
          value={token}
          autoComplete="off"
          spellCheck={false}
         
          placeholder={tr('shared-server-secret')}
          onChange={(e) => setToken(e.target.value)}
          data-testid="sync-token"
        />
      </label>
      {saved.token !== '' && <p className="hint">{tr('saved-token-value', { token: maskedToken(saved.token) })}</p>}
      {error !== '' && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      <div className="settings-actions">
        <button type="button" onClick={turnOn} data-testid="sync-on">
          {tr('turn-sync-on')}
        </button>
        {enabled && (
          <button type="button" onClick={turnOff} data-testid="sync-off">
            {tr('turn-sync-off')}
          </button>
        )}
      </div>
    </section>
  );
}
