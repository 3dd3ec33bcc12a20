// Global search (Ctrl+K): one field over notes, tasks, projects, tags and canvases; the choice goes
// to the shell, which decides where each kind opens.
import { useMemo, useRef, useState } from 'react';
import { tasksAsSearchDocs } from '../../../core/search';
import { isActiveNote } from '../../../core/notes';
import { tr, useLanguage, type TranslationKey } from '../../i18n';
import { searchNotes } from '../../search';
import { useQuery } from '../hooks';
import { useIndexedTextVersion, useNotes } from '../notes/useNotes';
import { useShell } from '../shellContext';
import { Dialog } from '../ui/Dialog';
import { clampActiveResult, globalSearchGroups, moveActiveResult, type SearchResult, type SearchResultKind } from './globalSearchResults';
import '../lists.css';

const GROUP_TITLES: Readonly<Record<SearchResultKind, TranslationKey>> = {
  note: 'notes',
  task: 'tasks',
  project: 'projects',
  tag: 'tags-2',
  canvas: 'canvases',
};

/** Drawn only while the shell holds global search open. */
export function GlobalSearch() {
  const { nav } = useShell();
  if (!nav.globalSearch) return null;
  return <GlobalSearchDialog initialQuery={nav.globalSearch.query} />;
}

function GlobalSearchDialog({ initialQuery }: { initialQuery: string }) {
  useLanguage();
  const { workspace, nav } = useShell();
  const [query, setQuery] = useState(initialQuery);
  const [active, setActive] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const textVersion = useIndexedTextVersion();
  const noteList = useNotes();
  const notes = useMemo(() => new Map(noteList.map((n) => [n.id, n])), [noteList]);
  const tasks = useQuery((ws) => ws.listTasks(), []);
  const taskMap = useMemo(() => new Map(tasks.map((t) => [t.id, t])), [tasks]);
  const taskDocs = useMemo(() => tasksAsSearchDocs(tasks), [tasks]);
  const projects = useQuery((ws) => ws.listProjects(), []);
  const tags = useMemo(() => [...notes.values()].filter(isActiveNote).flatMap((n) => n.tags), [notes]);
  const groups = useMemo(
    () =>
      globalSearchGroups({
        query,
        notes,
        searchNotes,
        tasks: taskMap,
        taskDocs,
        projects,
        progress: (id) => workspace.projectProgress(id),
        tags,
        // The canvas view is not offered yet, so canvases are not either.
        canvases: null,
      }),
    [query, notes, taskMap, taskDocs, projects, tags, workspace, textVersion],
  );
  const flat = groups.flatMap((group) => group.results);
  const current = clampActiveResult(active, flat.length);

  const choose = (result: SearchResult) => {
    nav.closeGlobalSearch();
    switch (result.kind) {
      case 'note':
        nav.selectNote(result.id);
        break;
      case 'tag':
        nav.setNoteFilter({ kind: 'tag', path: result.id });
        nav.changeMainView('note');
        nav.showColumn('tags');
        break;
      case 'task':
        nav.openTaskContext(result.id);
        break;
      case 'project':
        nav.openProject(result.id);
        break;
      case 'canvas':
        break;
    }
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setActive(moveActiveResult(current, flat.length, event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter') {
      const result = flat[current];
      if (!result) return;
      event.preventDefault();
      choose(result);
    }
  };

  let position = -1;
  return (
    <Dialog label={tr('search-zeku')} onClose={nav.closeGlobalSearch} className="global-search" initialFocus={field}>
      <div className="global-search-field">
        <input
          ref={field}
          type="text"
          placeholder={tr('find-a-note-task-or-canvas')}
          aria-label={tr('search-zeku')}
          value={query}
          spellCheck={false}
          autoComplete="off"
          onFocus={(event) => event.target.select()}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(0);
          }}
          onKeyDown={onKeyDown}
          role="combobox"
          aria-expanded={flat.length > 0}
          aria-controls="global-search-results"
          aria-activedescendant={flat[current] ? `global-result-${current}` : undefined}
        />
        <button type="button" className="keycap" aria-label={tr('close')} title={tr('close')} onClick={nav.closeGlobalSearch}>
          Esc
        </button>
      </div>
      <div id="global-search-results" role="listbox" aria-label={tr('search-zeku')} className="global-search-results">
        {query.trim() === '' ? (
          <p className="list-empty">{tr('start-typing-a-title-or-text')}</p>
        ) : flat.length === 0 ? (
          <p className="list-empty">{tr('nothing-found')}</p>
        ) : (
          groups.map((group) => (
            <div key={group.kind} role="group" aria-label={tr(GROUP_TITLES[group.kind])}>
              <div className="result-group-title" aria-hidden="true">
                {tr(GROUP_TITLES[group.kind])}
              </div>
              {group.results.map((result) => {
                position += 1;
                const index = position;
                const title = result.title.trim() === '' ? tr('untitled') : result.title;
                return (
                  <div
                    key={`${result.kind}:${result.id}`}
                    id={`global-result-${index}`}
                    role="option"
                    aria-selected={index === current}
                    className={index === current ? 'search-result active' : 'search-result'}
                    data-result-kind={result.kind}
                    onPointerMove={() => setActive(index)}
                    onClick={() => choose(result)}
                  >
                    {result.kind === 'task' && (
                      <input
                        type="checkbox"
                        checked={result.done === true}
                        aria-label={tr(result.done ? 'reopen-value' : 'mark-as-done-value', { title })}
                        onClick={(event) => event.stopPropagation()}
                        onChange={() => {
                          workspace.toggleTaskDone(result.id);
                          field.current?.focus();
                        }}
                      />
                    )}
                    <span className="result-title">{title}</span>
                    <span className="result-detail">{result.kind === 'canvas' ? tr('open-canvas') : result.detail}</span>
                  </div>
                );
              })}
            </div>
          ))
        )}
      </div>
    </Dialog>
  );
}
