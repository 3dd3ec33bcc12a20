// The reading and publishing entry points of the renderer.
import { renderMarkdownHtml, renderOutlineHtml, type TaskCheckboxLabels } from '../core/markdown';
import { readExternalImagesMode, type ExternalImagesMode } from './externalImages';
import { tr } from './i18n';

/** What task checkboxes say to screen readers, in the interface language of the moment. */
export function taskCheckboxLabels(): TaskCheckboxLabels {
  return { markDone: tr('mark-as-done-2'), markNotDone: tr('mark-as-not-done') };
}

export function renderReadingHtml(source: string, isDeck = false, mode: ExternalImagesMode = readExternalImagesMode()): string {
  return renderMarkdownHtml(source, { externalImages: mode, cards: isDeck, taskLabels: taskCheckboxLabels() });
}

/** Images load at once on a published page: the reader opened a public address by choice. */
export function renderPublishedNoteHtml(source: string, wikiHref: (target: string) => string | null | undefined, isDeck = false): string {
  return `${renderOutlineHtml(source)}<article>${renderMarkdownHtml(source, { wikiHref, cards: isDeck, taskLabels: taskCheckboxLabels() })}</article>`;
}
