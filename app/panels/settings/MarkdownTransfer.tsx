// The Markdown buttons of the data settings: the active space written out as a Markdown folder, and
// a Markdown folder brought in as new notes. Both are disabled while either runs, and their outcome
// shows in one status line; a cancelled choice shows nothing.
import { useState } from 'react';
import { tr, useLanguage } from '../../i18n';
import { exportMarkdownFolder, importMarkdownFolder, isCancellation } from '../../markdownTransfer';

function failureText(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : tr('could-not-complete-the-operation');
}

export function MarkdownTransfer() {
  useLanguage();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);

  const run = async (work: () => Promise<number>, outcome: (count: number) => string) => {
    if (busy) return;
    setBusy(true);
    setStatus(null);
    try {
      setStatus(outcome(await work()));
    } catch (error) {
      setStatus(isCancellation(error) ? null : failureText(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="settings-block" data-testid="markdown-transfer">
      <div className="choice-row">
        <button
          type="button"
          disabled={busy}
          title={tr('notes-and-tasks-in-an-open-format')}
          onClick={() => void run(exportMarkdownFolder, (count) => tr('markdown-folder-saved-value', { count }))}
        >
          {tr('export-markdown')}
        </button>
        <button
          type="button"
          disabled={busy}
          title={tr('md-files-subfolders-tags-and-wiki-links')}
          onClick={() =>
            void run(importMarkdownFolder, (count) => (count > 0 ? tr('imported-notes-value', { count }) : tr('no-markdown-files-in-that-folder')))
          }
        >
          {tr('import-markdown-folder')}
        </button>
      </div>
      {status && (
        <p role="status" data-testid="markdown-status">
          {status}
        </p>
      )}
    </section>
  );
}
