// The window's layout class, followed as the window changes: read from the media conditions, with
// the narrow and short conditions held steady while someone types until the focus leaves the field.
import { useEffect, useState } from 'react';
import { classifyLayout, layoutConditionsToApply, MEDIUM_MEDIA, NARROW_MEDIA, SHORT_MEDIA, type LayoutClass, type LayoutConditions } from './layout';

const matches = (query: string) => typeof matchMedia === 'function' && matchMedia(query).matches;

function readConditions(): LayoutConditions {
  return { narrow: matches(NARROW_MEDIA), wideEnough: matches(MEDIUM_MEDIA), short: matches(SHORT_MEDIA), width: window.innerWidth };
}

/** A text field, a text area or an editable element has the focus. */
function typing(): boolean {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement)) return false;
  if (active.isContentEditable || active instanceof HTMLTextAreaElement) return true;
  return active instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(active.type);
}

const same = (a: LayoutConditions, b: LayoutConditions) => a.narrow === b.narrow && a.wideEnough === b.wideEnough && a.short === b.short && a.width === b.width;

export function useLayoutClass(): LayoutClass {
  const [applied, setApplied] = useState(readConditions);
  useEffect(() => {
    if (typeof matchMedia !== 'function') return;
    const update = () =>
      setApplied((was) => {
        const next = layoutConditionsToApply(was, readConditions(), typing());
        return same(was, next) ? was : next;
      });
    let timer: ReturnType<typeof setTimeout> | undefined;
    // Checked once the focus has moved on: a field that gives it to another field still holds.
    const focusOut = () => {
      clearTimeout(timer);
      timer = setTimeout(update, 0);
    };
    const queries = [NARROW_MEDIA, MEDIUM_MEDIA, SHORT_MEDIA].map((query) => matchMedia(query));
    for (const query of queries) query.addEventListener('change', update);
    window.addEventListener('resize', update);
    document.addEventListener('focusout', focusOut);
    update();
    return () => {
      clearTimeout(timer);
      for (const query of queries) query.removeEventListener('change', update);
      window.removeEventListener('resize', update);
      document.removeEventListener('focusout', focusOut);
    };
  }, []);
  return classifyLayout(applied.narrow, applied.wideEnough, applied.short);
}
