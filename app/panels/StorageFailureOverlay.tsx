// The read-only notice over the workspace after a storage failure: the data stay visible beneath,
// but nothing there takes keys or clicks any more, since no change would be saved.
import { useEffect, useRef, useSyncExternalStore } from 'react';
import { tr, useLanguage } from '../i18n';
import { storageFailure, subscribeStorageFailure, type StorageFailure } from '../storageHealth';
import { workspace } from '../store';

export function useStorageFailure(): StorageFailure | null {
  return useSyncExternalStore(subscribeStorageFailure, storageFailure, storageFailure);
}

/** "note “{title}”" while the failing note still exists, else "this space". */
export function failureSubject(failure: StorageFailure): string {
  if (failure.scope.kind === 'note') {
    const note = workspace.getNote(failure.scope.noteId);
    if (note) return tr('note-subject-value', { title: note.title.trim() || tr('untitled') });
  }
  return tr('space-subject');
}

export function StorageFailureOverlay({ failure }: { failure: StorageFailure }) {
  useLanguage();
  const restart = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    restart.current?.focus();
    // Keys stop here, before any view or shortcut sees them; only the notice's own button keeps
    // what the browser does with them (Enter, Space, Tab).
    const block = (event: Event) => {
      event.stopImmediatePropagation();
      if (event.target instanceof Node && restart.current?.closest('.storage-failure')?.contains(event.target)) return;
      event.preventDefault();
      restart.current?.focus();
    };
    window.addEventListener('keydown', block, true);
    window.addEventListener('keypress', block, true);
    window.addEventListener('beforeinput', block, true);
    return () => {
      window.removeEventListener('keydown', block, true);
      window.removeEventListener('keypress', block, true);
      window.removeEventListener('beforeinput', block, true);
    };
  }, []);
  return (
    <div className="storage-failure-backdrop">
      <div className="storage-failure dialog" role="alertdialog" aria-modal="true" aria-labelledby="storage-failure-heading" data-testid="storage-failure">
        <span className="badge">{tr('read-only')}</span>
        <h2 id="storage-failure-heading">{tr('saving-stopped')}</h2>
        <p>{tr('storage-failure-summary', { subject: failureSubject(failure) })}</p>
        <p className="screen-message">{failure.message}</p>
        <p>{tr('storage-failure-advice')}</p>
        <button ref={restart} type="button" className="primary" onClick={() => location.reload()}>
          {tr('restart-zeku')}
        </button>
      </div>
    </div>
  );
}
