// The find bar: one slim row at the top of the editor with the match count, and a second row for
// replacing. The count stops at 1000 matches and stays empty for an invalid regular expression.
import { closeSearchPanel, findNext, findPrevious, getSearchQuery, replaceAll, replaceNext, SearchQuery, setSearchQuery } from '@codemirror/search';
import type { EditorState } from '@codemirror/state';
import type { EditorView, Panel, ViewUpdate } from '@codemirror/view';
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
  const move = (backwards: boolean) => {
    commit();
    if (field.value !== '') (backwards ? findPrevious : findNext)(view);
  };

  field.addEventListener('input', () => move(false));
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      move(event.shiftKey);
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
      move(false);
      field.focus();
    });
  }
  previous.addEventListener('click', () => {
    move(true);
    field.focus();
  });
  next.addEventListener('click', () => {
    move(false);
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
