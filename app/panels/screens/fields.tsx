// Secret fields: no auto-capitalisation, correction or spell-checking, which would change or leak
// what is typed. A phrase field is a three-line text area with the same settings.
import type { ComponentProps } from 'react';

const QUIET = { autoCapitalize: 'off', autoCorrect: 'off', spellCheck: false } as const;

export function PasswordField(props: ComponentProps<'input'>) {
  return <input type="password" autoComplete="off" {...QUIET} {...props} />;
}

export function PhraseField(props: ComponentProps<'textarea'>) {
  return <textarea rows={3} autoComplete="off" {...QUIET} {...props} />;
}

/** Runs the action on Enter: forms here have no submit button of the browser's own. */
export function onEnter(action: () => void) {
  return (event: React.KeyboardEvent) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      action();
    }
  };
}
