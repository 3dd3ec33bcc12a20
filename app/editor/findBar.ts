// The find bar: one slim row at the top of the editor with the match count, and a second row for
// replacing. The count stops at 1000 matches and stays empty for an invalid regular expression.
import { closeSearchPanel, getSearchQuery, replaceAll, replaceNext, SearchQuery, setSearchQuery } from '@codemirror/search';
import { EditorSelection, type EditorState, type TransactionSpec } from '@codemirror/state';
import { EditorView, type Panel, type ViewUpdate } from '@codemirror/view';
import { tr } from '../i18n';

export const COUNT_LIMIT = 1000;

export interface MatchCount {
  /** Matches that start at or before the main selection's start, at least 1. */
  index: number;
  total: number;
  /** The count stopped at the limit. */
  capped: boolean;
}

/** None while the search text is empty or the expression does not compile. */
export function countMatches(state: EditorState, query: SearchQuery, limit = COUNT_LIMIT): MatchCount | null {
  if (query.search === '' || !query.valid) return null;
  const start = state.selection.main.from;
  let total = 0;
  let index = 0;
  const cursor = query.getCursor(state);
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    total += 1;
    if (next.value.from <= start) index = total;
    if (total >= limit) break;
  }
  return { index: Math.max(1, index), total, capped: total >= limit };
}

/**
 * Where the bar goes from the main selection: `here` is the first match at or after its start, so a
 * query grown by a typed letter stays on the match it had; `next` and `previous` step over it. Both
 * wrap around the note's end.
 */
export type MatchStep = 'here' | 'next' | 'previous';

interface Match {
  from: number;
  to: number;
}

/** The first match starting at or after `from` other than `skip`. */
function firstMatch(state: EditorState, query: SearchQuery, from: number, skip: Match | null): Match | null {
  const cursor = query.getCursor(state, from);
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    const match = next.value;
    if (!skip || match.from !== skip.from || match.to !== skip.to) return match;
  }
  return null;
}

/** The last match starting before `before` other than `skip` (the note's end when none is given). */
function lastMatch(state: EditorState, query: SearchQuery, before: number, skip: Match | null): Match | null {
  let found: Match | null = null;
  const cursor = query.getCursor(state);
  for (let next = cursor.next(); !next.done && next.value.from < before; next = cursor.next()) {
    const match = next.value;
    if (!skip || match.from !== skip.from || match.to !== skip.to) found = { from: match.from, to: match.to };
  }
  return found;
}

/**
 * Selects the match the step leads to, scrolled into view; none while nothing matches. The bar does
 * this itself rather than through the editor's find commands, which also select the whole query in
 * the bar's field: the next typed key would replace it.
 */
export function selectMatch(state: EditorState, query: SearchQuery, step: MatchStep): TransactionSpec | null {
  if (query.search === '' || !query.valid) return null;
  const current = state.selection.main;
  let match: Match | null;
  if (step === 'here') match = firstMatch(state, query, current.from, null) ?? firstMatch(state, query, 0, null);
  else if (step === 'next') match = firstMatch(state, query, current.to, current) ?? firstMatch(state, query, 0, current);
  else match = lastMatch(state, query, current.from, current) ?? lastMatch(state, query, state.doc.length + 1, current);
  if (!match) return null;
  const range = EditorSelection.range(match.from, match.to);
  return { selection: EditorSelection.create([range]), effects: EditorView.scrollIntoView(range), userEvent: 'select.search' };
}

/** "12/1000+", or "Nothing found". */
export function countLabel(count: MatchCount | null): string {
  if (!count) return '';
  if (count.total === 0) return tr('nothing-found');
  return `${count.index}/${count.total}${count.capped ? '+' : ''}`;
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> & { label?: string }): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  const { label, ...rest } = props;
  Object.assign(node, rest);
  if (label) {
    node.setAttribute('aria-label', label);
    node.title = label;
  }
  return node;
}

/** Whether a text change came from typing in the note rather than from the bar's replacements. */
function typedInNote(update: ViewUpdate, bar: HTMLElement): boolean {
  if (!update.docChanged || !update.view.hasFocus || bar.contains(document.activeElement)) return false;
  return update.transactions.some((tr) => tr.isUserEvent('input') || tr.isUserEvent('delete'));
}

export function createSearchPanel(view: EditorView): Panel {
  const dom = element('div', { className: 'find-bar' });
  dom.setAttribute('role', 'search');
  const row = element('div', { className: 'find-row' });
  const glass = element('span', { className: 'find-glass', textContent: '⌕' });
  glass.setAttribute('aria-hidden', 'true');
  const field = element('input', { type: 'search', className: 'find-field', placeholder: tr('find'), label: tr('find') });
  field.setAttribute('main-field', 'true');
  field.dataset.noDash = '';
  const count = element('span', { className: 'find-count' });
  count.setAttribute('aria-live', 'polite');
  const previous = element('button', { type: 'button', textContent: '‹', label: tr('previous-match') });
  const next = element('button', { type: 'button', textContent: '›', label: tr('next-match') });
  const toggles = {
    caseSensitive: element('button', { type: 'button', textContent: 'Aa', label: tr('match-case') }),
    wholeWord: element('button', { type: 'button', textContent: '“ ”', label: tr('whole-word') }),
    regexp: element('button', { type: 'button', textContent: '.*', label: tr('regular-expression') }),
  };
  const replaceSwitch = element('button', { type: 'button', textContent: '⇄', label: tr('replace') });
  const close = element('button', { type: 'button', textContent: '×', label: tr('close') });
  const replaceRow = element('div', { className: 'find-row replace-row', hidden: true });
  const replaceField = element('input', { type: 'text', className: 'find-field', placeholder: tr('replace-with'), label: tr('replace-with') });
  replaceField.dataset.noDash = '';
  const replaceOne = element('button', { type: 'button', textContent: tr('replace') });
  const replaceEvery = element('button', { type: 'button', textContent: tr('replace-all') });
  row.append(glass, field, count, previous, next, toggles.caseSensitive, toggles.wholeWord, toggles.regexp, replaceSwitch, close);
  replaceRow.append(replaceField, replaceOne, replaceEvery);
  dom.append(row, replaceRow);

  let flags = { caseSensitive: false, wholeWord: false, regexp: false };

  const showQuery = (query: SearchQuery) => {
    if (field.value !== query.search) field.value = query.search;
    if (replaceField.value !== query.replace) replaceField.value = query.replace;
    flags = { caseSensitive: query.caseSensitive, wholeWord: query.wholeWord, regexp: query.regexp };
    for (const [name, button] of Object.entries(toggles)) button.setAttribute('aria-pressed', String(flags[name as keyof typeof flags]));
  };
  const refreshCount = (state: EditorState) => {
    const counted = countMatches(state, getSearchQuery(state));
    count.textContent = countLabel(counted);
    count.classList.toggle('find-count-none', counted?.total === 0);
  };
  const commit = () => {
    const query = new SearchQuery({ search: field.value, replace: replaceField.value, ...flags });
    if (!query.eq(getSearchQuery(view.state))) view.dispatch({ effects: setSearchQuery.of(query) });
  };
  const move = (step: MatchStep) => {
    commit();
    const move = selectMatch(view.state, getSearchQuery(view.state), step);
    if (move) view.dispatch(move);
  };

  field.addEventListener('input', () => move('here'));
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      move(event.shiftKey ? 'previous' : 'next');
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeSearchPanel(view);
    }
  });
  replaceField.addEventListener('input', commit);
  replaceField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      commit();
      replaceNext(view);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeSearchPanel(view);
    }
  });
  for (const [name, button] of Object.entries(toggles)) {
    button.addEventListener('click', () => {
      const key = name as keyof typeof flags;
      flags = { ...flags, [key]: !flags[key] };
      button.setAttribute('aria-pressed', String(flags[key]));
      move('here');
      field.focus();
    });
  }
  previous.addEventListener('click', () => {
    move('previous');
    field.focus();
  });
  next.addEventListener('click', () => {
    move('next');
    field.focus();
  });
  replaceSwitch.addEventListener('click', () => {
    replaceRow.hidden = !replaceRow.hidden;
    replaceSwitch.setAttribute('aria-pressed', String(!replaceRow.hidden));
    (replaceRow.hidden ? field : replaceField).focus();
  });
  replaceOne.addEventListener('click', () => {
    commit();
    replaceNext(view);
    replaceField.focus();
  });
  replaceEvery.addEventListener('click', () => {
    commit();
    replaceAll(view);
    replaceField.focus();
  });
  close.addEventListener('click', () => closeSearchPanel(view));

  return {
    dom,
    top: true,
    mount() {
      showQuery(getSearchQuery(view.state));
      field.focus();
      field.select();
      refreshCount(view.state);
    },
    update(update) {
      for (const tr of update.transactions) {
        for (const effect of tr.effects) if (effect.is(setSearchQuery)) showQuery(effect.value);
      }
      if (update.docChanged || update.selectionSet || update.transactions.some((tr) => tr.effects.some((e) => e.is(setSearchQuery)))) {
        refreshCount(update.state);
      }
      // Typing in the note closes the bar, right after the update that brought the typing.
      if (typedInNote(update, dom)) queueMicrotask(() => closeSearchPanel(view));
    },
  };
}
