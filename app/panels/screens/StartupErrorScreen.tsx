// The start-up error screen: nothing else is drawn. Newer data is not a broken store, so the
// schema case gives no storage advice and no retry.
import { tr, useLanguage } from '../../i18n';

export function StartupErrorScreen({ kind, message }: { kind: 'schema' | 'storage'; message: string }) {
  useLanguage();
  const schema = kind === 'schema';
  return (
    <main className="screen startup-error" data-testid="startup-error">
      <h1>{tr(schema ? 'this-data-was-written-by-a-newer-zeku' : 'zeku-could-not-open-local-storage')}</h1>
      <p className="screen-message">{message}</p>
      {!schema && <p>{tr('startup-storage-advice')}</p>}
      {!schema && (
        <button type="button" className="primary" onClick={() => location.reload()}>
          {tr('try-again')}
        </button>
      )}
    </main>
  );
}

export function LoadingScreen() {
  useLanguage();
  return (
    <main className="screen loading" data-testid="loading" aria-busy="true">
      <p>{tr('loading')}</p>
    </main>
  );
}
