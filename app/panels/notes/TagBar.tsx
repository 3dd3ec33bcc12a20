// The tag bar under the open note: chips for its tags and a field that adds one, with suggestions
// from the tags used on any note.
import { useEffect, useMemo, useRef, useState } from 'react';
import { tr, useLanguage } from '../../i18n';
import { useQuery } from '../hooks';
import { useNotes } from './useNotes';
import { useShell } from '../shellContext';
import { moveHighlight, tagAddition, tagChipParts, tagSuggestions, usedTags } from './tagInput';
import '../lists.css';

const BLUR_ADD_DELAY_MS = 120;

export function TagBar() {
  useLanguage();
  const { workspace, nav } = useShell();
  const noteId = nav.noteId;
  const note = useQuery((ws) => (noteId ? (ws.getNote(noteId) ?? null) : null), [noteId]);
  const notes = useNotes();
  const used = useMemo(() => usedTags(notes.map((n) => n.tags)), [notes]);
  const [typed, setTyped] = useState('');
  const [highlight, setHighlight] = useState(-1);
  const [focused, setFocused] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const row = useRef<HTMLDivElement>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const tags = note?.tags ?? [];
  const suggestions = useMemo(() => (focused ? tagSuggestions(used, typed, tags) : []), [focused, used, typed, tags]);

  useEffect(() => {
    setTyped('');
    setHighlight(-1);
  }, [noteId]);
  useEffect(() => () => {
    if (blurTimer.current) clearTimeout(blurTimer.current);
  }, []);

  // A vertical wheel scrolls the overflowing row sideways.
  useEffect(() => {
    const element = row.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (element.scrollWidth <= element.clientWidth || event.deltaY === 0 || Math.abs(event.deltaX) > Math.abs(event.deltaY)) return;
      event.preventDefault();
      element.scrollLeft += event.deltaY;
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, [note !== null]);

  if (!note || !noteId) return null;

  const setValidity = (message: string) => {
    input.current?.setCustomValidity(message);
    if (message !== '') input.current?.reportValidity();
  };

  const add = (text: string) => {
    const current = workspace.getNote(noteId);
    if (!current) return;
    const result = tagAddition(current.tags, text);
    if (result.kind === 'too-deep') {
      setValidity(tr('tags-can-be-at-most-2-levels-deep'));
      return;
    }
    if (result.kind === 'add') workspace.updateNote(noteId, { tags: [...current.tags, result.tag] });
    setTyped('');
    setHighlight(-1);
    setValidity('');
  };

  const remove = (tag: string) => {
    const current = workspace.getNote(noteId);
    if (current) workspace.updateNote(noteId, { tags: current.tags.filter((t) => t !== tag) });
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      if (suggestions.length === 0) return;
      event.preventDefault();
      setHighlight(moveHighlight(highlight, suggestions.length, event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Tab') {
      if (suggestions.length === 0 || typed.trim() === '') return;
      event.preventDefault();
      // Completes without adding, so the path can be extended.
      setTyped(suggestions[highlight] ?? suggestions[0]!);
      setHighlight(-1);
    } else if (event.key === 'Escape') {
      if (suggestions.length === 0) return;
      event.preventDefault();
      setTyped('');
      setHighlight(-1);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      add(suggestions[highlight] ?? typed);
    } else if (event.key === 'Backspace' && typed === '' && tags.length > 0) {
      remove(tags[tags.length - 1]!);
    }
  };

  return (
    <div className="tag-bar" data-testid="tag-bar">
      <div className="tag-row" ref={row}>
        {tags.map((tag) => {
          const { parent, name } = tagChipParts(tag);
          return (
            <span key={tag} className="tag-chip" title={tag}>
              {parent !== null && <span className="tag-parent">{parent}/</span>}
              {name}
              <button type="button" className="chip-remove" title={tr('remove-tag')} aria-label={tr('remove-tag-value', { tag })} onClick={() => remove(tag)}>
                <span aria-hidden="true">×</span>
              </button>
            </span>
          );
        })}
        <input
          ref={input}
          className="tag-input"
          aria-label={tr('tags')}
          placeholder={tags.length === 0 ? tr('tags') : undefined}
          value={typed}
          autoComplete="off"
          spellCheck={false}
          onChange={(event) => {
            setTyped(event.target.value);
            setHighlight(-1);
            setValidity('');
          }}
          onKeyDown={onKeyDown}
          onFocus={() => {
            setFocused(true);
            if (blurTimer.current) clearTimeout(blurTimer.current);
          }}
          onBlur={() => {
            setFocused(false);
            const pending = typed;
            blurTimer.current = setTimeout(() => {
              if (pending.trim() !== '') add(pending);
            }, BLUR_ADD_DELAY_MS);
          }}
        />
      </div>
      {suggestions.length > 0 && input.current && (
        <ul
          className="tag-suggestions"
          role="listbox"
          aria-label={tr('tags')}
          style={{ left: input.current.offsetLeft, bottom: (input.current.offsetParent?.clientHeight ?? 0) - input.current.offsetTop + 6 }}
        >
          {suggestions.map((tag, index) => (
            <li
              key={tag}
              role="option"
              aria-selected={index === highlight}
              className={index === highlight ? 'active' : undefined}
              onPointerEnter={() => setHighlight(index)}
              onPointerDown={(event) => {
                // Acts on press, before the field loses the focus.
                event.preventDefault();
                add(tag);
              }}
            >
              {tag}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
