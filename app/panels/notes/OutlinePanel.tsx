// The open note's headings as a tree; a click brings the heading into view.
import { useMemo } from 'react';
import { buildOutline, parseHeadings, type OutlineNode } from '../../../core/outline';
import { loadEditor } from '../../editor/loadEditor';
import { tr, useLanguage } from '../../i18n';
import { useNoteText } from '../hooks';
import { useShell } from '../shellContext';
import '../lists.css';

export function outlineIndent(level: number): number {
  return 12 + 12 * (level - 1);
}


export function OutlinePanel({ onNavigate }: { onNavigate?: () => void } = {}) {
  useLanguage();
  const { nav } = useShell();
  const text = useNoteText(nav.noteId);
  const outline = useMemo(() => buildOutline(parseHeadings(text)), [text]);
  const rows: OutlineNode[] = [];
  const walk = (nodes: OutlineNode[]) => {
    for (const node of nodes) {
      rows.push(node);
      walk(node.children);
    }
  };
  walk(outline);
  return (
    <section className="outline" aria-label={tr('outline')} data-testid="outline">
      <header className="outline-header">
        <h2>{tr('outline')}</h2>
        <button type="button" className="icon-button" title={tr('close-outline')} aria-label={tr('close-outline')} onClick={() => nav.setOutlineOpen(false)}>
          <span aria-hidden="true">×</span>
        </button>
      </header>
      {rows.length === 0 ? (
        <p className="list-empty">{tr('no-headings-yet-a-line-beginning-with-becomes-a-heading')}</p>
      ) : (
        rows.map((heading) => (
          <button
            key={heading.index}
            type="button"
            className="outline-row"
            style={{ paddingLeft: outlineIndent(heading.level) }}
            title={heading.text}
            onClick={() => {
              // The editor or reading view showing the headings has loaded the module already.
              void loadEditor().then((editor) => editor.revealHeading(heading.from, heading.index), () => undefined);
              onNavigate?.();
            }}
          >
            {heading.text}
          </button>
        ))
      )}
    </section>
  );
}
