// The chooser shown when a wiki link names several notes, and the template chooser.
import { useMemo } from 'react';
import { tr, useLanguage } from '../../i18n';
import { indexedText } from '../../search';
import { useQuery } from '../hooks';
import { useShell } from '../shellContext';
import { Dialog } from '../ui/Dialog';
import { chooserEntries, type ChooserEntry } from './chooserEntries';
import '../lists.css';

function EntryList({ entries, onChoose }: { entries: ChooserEntry[]; onChoose(id: string): void }) {
  return (
    <div className="chooser-entries">
      {entries.map((entry) => (
        <button key={entry.id} type="button" className="chooser-entry" onClick={() => onChoose(entry.id)}>
          <span className="result-title">{entry.title.trim() === '' ? tr('untitled') : entry.title}</span>
          <span className="result-detail">{entry.preview === '' ? tr('empty-note') : entry.preview}</span>
        </button>
      ))}
    </div>
  );
}

export function WikiLinkChooser() {
  useLanguage();
  const { workspace, nav } = useShell();
  const chooser = nav.wikiChooser;
  const entries = useQuery(
    (ws) => (chooser ? chooserEntries(chooser.candidates, (id) => ws.getNote(id), indexedText, (n) => ws.isDeckNote(n)) : []),
    [chooser],
    workspace,
  );
  if (!chooser) return null;
  return (
    <Dialog label={tr('choose-note-value', { target: chooser.target })} onClose={nav.closeWikiChooser} className="chooser">
      <header className="chooser-header">
        <h2>{tr('several-notes-named-value', { target: chooser.target })}</h2>
        <button type="button" className="icon-button" title={tr('close')} aria-label={tr('close')} onClick={nav.closeWikiChooser}>
          <span aria-hidden="true">×</span>
        </button>
      </header>
      <p className="chooser-hint">{tr('choose-one-by-the-beginning-of-its-text')}</p>
      <EntryList
        entries={entries}
        onChoose={(id) => {
          nav.closeWikiChooser();
          nav.selectNote(id);
        }}
      />
    </Dialog>
  );
}

export function TemplateChooser() {
  const { nav } = useShell();
  // Closed, it reads nothing: listing the templates walks every note.
  return nav.templateChooserOpen ? <TemplateChooserDialog /> : null;
}

function TemplateChooserDialog() {
  useLanguage();
  const { nav } = useShell();
  const templates = useQuery((ws) => ws.templateNotes(), []);
  const templateTag = useQuery((ws) => ws.reservedTag('templates'), []);
  const entries = useMemo(
    () => chooserEntries(templates.map((t) => t.id), (id) => templates.find((t) => t.id === id), indexedText, () => false),
    [templates],
  );
  const close = () => nav.setTemplateChooserOpen(false);
  return (
    <Dialog label={tr('insert-template')} onClose={close} className="chooser">
      <header className="chooser-header">
        <h2>{tr('insert-template')}</h2>
        <button type="button" className="icon-button" title={tr('close')} aria-label={tr('close')} onClick={close}>
          <span aria-hidden="true">×</span>
        </button>
      </header>
      {entries.length === 0 ? (
        <p className="chooser-hint">{tr('tag-any-note-value-and-it-becomes-a-template-value-and-value-are-filled-in', { tag: templateTag, date: '{{date}}', time: '{{time}}' })}</p>
      ) : (
        <>
          <p className="chooser-hint">{tr('value-and-value-are-filled-in-on-insert', { date: '{{date}}', time: '{{time}}' })}</p>
          <EntryList
            entries={entries}
            onChoose={(id) => {
              close();
              nav.insertTemplate(id);
            }}
          />
        </>
      )}
    </Dialog>
  );
}

/** Both choosers; each draws itself only while the shell holds it open. */
export function Choosers() {
  return (
    <>
      <WikiLinkChooser />
      <TemplateChooser />
    </>
  );
}
