// The Copy button of a code block, in live preview and in the reading view: it copies the code and
// reads "Copied" for a moment; a failed copy leaves its label alone.
import { tr } from '../i18n';

const COPIED_FOR_MS = 1500;

export function copyButton(className: string, code: () => string): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = className;
  button.textContent = tr('copy');
  button.addEventListener('click', (event) => {
    event.preventDefault();
    navigator.clipboard.writeText(code()).then(
      () => {
        button.textContent = tr('copied');
        setTimeout(() => (button.textContent = tr('copy')), COPIED_FOR_MS);
      },
      () => undefined,
    );
  });
  return button;
}
