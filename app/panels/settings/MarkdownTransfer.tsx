// The Markdown buttons of the data settings: the active space written out as a Markdown folder, and
// a Markdown folder brought in as new notes. They run through the Data section's shared action, so
// every button waits while any of them runs and the outcome shows in the one status line; a
// cancelled choice shows nothing.
import { tr } from '../../i18n';
import { exportMarkdownFolder, importMarkdownFolder, isCancellation } from '../../markdownTransfer';
import type { DataAction } from './useDataAction';

async function unlessCancelled(work: () => Promise<number>, outcome: (count: number) => string): Promise<string | null> {
  try {
    return outcome(await work());
  } catch (error) {
    if (isCancellation(error)) return null;
    throw error;
  }
}

export function MarkdownTransfer({ action }: { action: DataAction }) {
  return (
    <>
      <button
        type="button"
        disabled={action.busy}
        title={tr('notes-and-tasks-in-an-open-format')}
        onClick={() => action.run(() => unlessCancelled(exportMarkdownFolder, (count) => tr('markdown-folder-saved-value', { count })))}
      >
        {tr('export-markdown')}
      </button>
      <button
        type="button"
        disabled={action.busy}
        title={tr('md-files-subfolders-tags-and-wiki-links')}
        onClick={() =>
          action.run(() =>
            unlessCancelled(importMarkdownFolder, (count) => (count > 0 ? tr('imported-notes-value', { count }) : tr('no-markdown-files-in-that-folder'))),
          )
        }
      >
        {tr('import-markdown-folder')}
      </button>
    </>
  );
}
