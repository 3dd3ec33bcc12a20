// The reading and publishing entry points of the renderer.
import { renderMarkdownHtml, renderOutlineHtml } from '../core/markdown';
import { readExternalImagesMode, type ExternalImagesMode } from './externalImages';

export function renderReadingHtml(source: string, isDeck = false, mode: ExternalImagesMode = readExternalImagesMode()): string {
  return renderMarkdownHtml(source, { externalImages: mode, cards: isDeck });
}

/** Images load at once on a published page: the reader opened a public address by choice. */
export function renderPublishedNoteHtml(source: string, wikiHref: (target: string) => string | null | undefined, isDeck = false): string {
  return `${renderOutlineHtml(source)}<article>${renderMarkdownHtml(source, { wikiHref, cards: isDeck })}</article>`;
}
