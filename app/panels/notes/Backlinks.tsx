// The notes that link to the open note, under its text; nothing at all when there are none.
import { tr, useLanguage } from '../../i18n';
import { useLinkIndex } from '../../links';
import { useShell } from '../shellContext';
import '../lists.css';

export function Backlinks() {
  useLanguage();
  const { nav } = useShell();
  const index = useLinkIndex();
  const links = nav.noteId ? (index.backlinks.get(nav.noteId) ?? []) : [];
  if (links.length === 0) return null;
  return (
    <section className="backlinks" aria-label={tr('links-here')} data-testid="backlinks">
      <h2 className="backlinks-title">{tr('links-here')}</h2>
      {links.map((link, index) => {
        const title = link.title.trim() === '' ? tr('untitled') : link.title;
        return (
          // A note that links twice gives two rows.
          <button
            key={`${link.noteId}:${index}`}
            type="button"
            className="backlink-row"
            title={link.context}
            aria-label={tr('open-note-value', { title })}
            onClick={() => nav.selectNote(link.noteId)}
          >
            <span aria-hidden="true">↙</span> {title}
          </button>
        );
      })}
    </section>
  );
}
