// The checks every password and phrase form makes before any slow key derivation, in one place.
import { unknownPhraseWords } from '../../../core/crypto';
import { tr, type TranslationKey } from '../../i18n';

export const MIN_PASSWORD_LENGTH = 12;

/**
 * The refusal of a new password, or null. Twelve characters because rounds buy time, not entropy;
 * no composition rules, which push people to worse passwords.
 */
export function newPasswordProblem(
  password: string,
  repeat: string | null,
  tooShort: TranslationKey = 'use-at-least-12-characters-preferably-several-words',
  mismatch: TranslationKey = 'passwords-do-not-match',
): string | null {
  if ([...password].length < MIN_PASSWORD_LENGTH) return tr(tooShort);
  if (repeat !== null && password !== repeat) return tr(mismatch);
  return null;
}

/** "No such word: …" for typed words outside the list, reported at once, or null. */
export function phraseProblem(typed: string): string | null {
  const unknown = unknownPhraseWords(typed);
  return unknown.length > 0 ? tr('no-such-word-value', { words: unknown.join(', ') }) : null;
}

/** Only digits, at most four: what a PIN field keeps of what was typed. */
export function pinDigits(typed: string): string {
  return typed.replace(/\D/g, '').slice(0, 4);
}
