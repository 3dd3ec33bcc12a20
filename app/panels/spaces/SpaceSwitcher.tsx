// The space switcher at the top of the library: the active space's name opens the list of spaces;
// another space is a restart away, the active one only closes the list. "Add space" opens the
// dialog that creates a space under the local vault.
import './spaces.css';
import { useEffect, useRef, useState } from 'react';
import { localVaultKey } from '../../crypto/localVault';
import { tr, useLanguage } from '../../i18n';
import { createVaultSpace } from '../../spaceActions';
import { activeSpace, activeSpaceId, listSpaces, switchSpace } from '../../spaces';
import { Dialog } from '../ui/Dialog';
import { useFocusReturn } from '../ui/focusReturn';
import { takesKeys } from '../ui/takesKeys';

function CreateSpaceDialog({ onClose }: { onClose(): void }) {
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  // Without the vault open, a new space would need an account: the password path of an account.
  const vaultOpen = localVaultKey() !== null;
  const create = async () => {
    if (busy || !name.trim()) return;
    if (!vaultOpen) return setError(tr('create-an-account-in-settings-first'));
    setBusy(true);
    setError(null);
    const result = await createVaultSpace(name.trim());
    setBusy(false);
    if (result.ok) switchSpace(result.spaceId);
    else setError(result.message);
  };
  return (
    <Dialog label={tr('new-encrypted-space')} onClose={onClose} className="ask-dialog" initialFocus={field}>
      <h2>{tr('new-encrypted-space')}</h2>
      <p className="hint">{tr('new-spaces-use-the-local-vault-password')}</p>
      <label>
        {tr('name')}
        <input
          ref={field}
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void create();
          }}
        />
      </label>
      {error && <p className="settings-message" role="alert">{error}</p>}
      <div className="dialog-actions">
        <button type="button" onClick={onClose} disabled={busy}>
          {tr('cancel')}
        </button>
        <button type="button" className="primary" disabled={busy || !name.trim()} onClick={() => void create()}>
          {busy ? tr('creating') : tr('create')}
        </button>
      </div>
    </Dialog>
  );
}

/** The open list; closed, it gives the focus back to the switcher's face, as every menu does. */
function SpaceList({ face, activeId, onChoose, onAdd }: { face: React.RefObject<HTMLButtonElement | null>; activeId: string; onChoose(id: string): void; onAdd(): void }) {
  const list = useRef<HTMLDivElement>(null);
  useFocusReturn(list, face);
  return (
    <div ref={list} className="menu space-switcher-list" role="listbox" aria-label={tr('spaces')}>
      {listSpaces().map((space) => (
        <button key={space.id} type="button" role="option" className="menu-item" aria-selected={space.id === activeId} onClick={() => onChoose(space.id)}>
          {space.name}
        </button>
      ))}
      <hr />
      <button type="button" className="menu-item" onClick={onAdd}>
        {tr('add-space')}
      </button>
    </div>
  );
}

export function SpaceSwitcher() {
  useLanguage();
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const holder = useRef<HTMLDivElement>(null);
  const face = useRef<HTMLButtonElement>(null);
  const current = activeSpace();

  // Capture phase: dialogs stop clicks on their backdrop from bubbling, and the list would stay open.
  useEffect(() => {
    if (!open) return;
    const press = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !holder.current?.contains(event.target)) setOpen(false);
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && takesKeys(holder.current)) setOpen(false);
    };
    document.addEventListener('pointerdown', press, true);
    document.addEventListener('keydown', key, true);
    return () => {
      document.removeEventListener('pointerdown', press, true);
      document.removeEventListener('keydown', key, true);
    };
  }, [open]);

  const choose = (id: string) => {
    setOpen(false);
    if (id !== activeSpaceId()) switchSpace(id);
  };

  return (
    <div className="space-switcher" ref={holder} data-testid="space-switcher">
      <button ref={face} type="button" className="space-switcher-face" title={tr('space-value', { name: current.name })} aria-haspopup="listbox" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="space-switcher-name">{current.name}</span> <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <SpaceList
          face={face}
          activeId={current.id}
          onChoose={choose}
          onAdd={() => {
            setOpen(false);
            setCreating(true);
          }}
        />
      )}
      {creating && <CreateSpaceDialog onClose={() => setCreating(false)} />}
    </div>
  );
}
