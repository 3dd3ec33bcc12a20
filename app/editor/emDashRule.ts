// The em-dash rule itself, and its use in the interface's plain text fields. Kept apart from the
// editor's side so that the fields have it from the first paint without loading the editor.
export const EM_DASH = '\u2014';

/** Whether a hyphen typed after this text of the line (up to the caret) makes an em dash. */
export function makesEmDash(lineBefore: string): boolean {
  if (!lineBefore.endsWith('-')) return false;
  const rest = lineBefore.slice(0, -1);
  if (rest.trim() === '') return false;
  const previous = rest[rest.length - 1];
  return previous !== '-' && previous !== '!' && previous !== EM_DASH;
}

const SKIPPED_TYPES = new Set(['password', 'email', 'url']);

function takesDash(target: EventTarget | null): target is HTMLInputElement | HTMLTextAreaElement {
  if (target instanceof HTMLTextAreaElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return (target.type === 'text' || target.type === 'search') && !SKIPPED_TYPES.has(target.type);
}

/**
 * The same rule in every other text field, through one listener on the document. Fields inside an
 * element marked `data-no-dash` (such as the whole settings dialog) keep their hyphens.
 */
export function installEmDashInFields(doc: Document = document): () => void {
  const onInput = (event: Event) => {
    const input = event as InputEvent;
    const field = input.target;
    if (input.inputType !== 'insertText' || input.data !== '-' || !takesDash(field)) return;
    if (field.closest('[data-no-dash]')) return;
    const caret = field.selectionStart ?? 0;
    if (caret !== field.selectionEnd || caret < 2) return;
    const value = field.value;
    const lineStart = value.lastIndexOf('\n', caret - 2) + 1;
    if (!makesEmDash(value.slice(lineStart, caret - 1))) return;
    // The native setter, so that React's own value tracking sees the change as typed input.
    const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, 'value')!.set!.call(field, value.slice(0, caret - 2) + EM_DASH + value.slice(caret));
    field.setSelectionRange(caret - 1, caret - 1);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  doc.addEventListener('input', onInput, true);
  return () => doc.removeEventListener('input', onInput, true);
}
