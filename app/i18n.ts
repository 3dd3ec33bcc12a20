// Interface languages: the message tables, the device's chosen language and the lookup every view
// uses. The choice belongs to the device, not to a space, so it lives in localStorage.
import { useSyncExternalStore } from 'react';
import { en, type TranslationKey } from './i18n/en';
import { kk } from './i18n/kk';
import { qslText } from './i18n/qsl';
import { ru } from './i18n/ru';

export type { TranslationKey };
export { qslText };

export type Language = 'en' | 'ru' | 'kk-Cyrl' | 'kk-Latn';

/** The order in which the languages are offered. */
export const LANGUAGES: readonly Language[] = ['en', 'kk-Cyrl', 'kk-Latn', 'ru'];

/** Each language's name in itself. */
export const LANGUAGE_LABELS: Readonly<Record<Language, string>> = {
  en: 'English',
  'kk-Cyrl': 'Қазақша',
  'kk-Latn': 'Qazaqsha',
  ru: 'Русский',
};

const LOCALE_TAGS: Readonly<Record<Language, string>> = {
  en: 'en-US',
  'kk-Cyrl': 'kk-Cyrl-KZ',
  'kk-Latn': 'kk-Latn-KZ',
  ru: 'ru-RU',
};

type Dictionary = Readonly<Record<TranslationKey, string>>;

function transliterated(table: Dictionary): Dictionary {
  const latin = {} as Record<TranslationKey, string>;
  for (const key of Object.keys(table) as TranslationKey[]) latin[key] = qslText(table[key]);
  return latin;
}

let latinKazakh: Dictionary | null = null;

// Latin Kazakh is derived, never stored: one source of Kazakh wording cannot drift between scripts.
// It is derived on first use, since most starts would otherwise pay for a table they never show.
export const DICTIONARIES: Readonly<Record<Language, Dictionary>> = {
  en,
  'kk-Cyrl': kk,
  get 'kk-Latn'() {
    latinKazakh ??= transliterated(kk);
    return latinKazakh;
  },
  ru,
};

const STORAGE_KEY = 'zeku:language';

function isLanguage(value: unknown): value is Language {
  return typeof value === 'string' && Object.hasOwn(LOCALE_TAGS, value);
}

// The operating system's language is deliberately not consulted: anything unreadable means English.
function storedLanguage(): Language {
  try {
    const value = typeof localStorage === 'undefined' ? null : localStorage.getItem(STORAGE_KEY);
    return isLanguage(value) ? value : 'en';
  } catch {
    return 'en';
  }
}

function storeLanguage(language: Language): void {
  try {
    if (typeof localStorage !== 'undefined') localStorage.setItem(STORAGE_KEY, language);
  } catch {
    // A full or forbidden storage only costs remembering the choice across restarts.
  }
}

// Screen readers and the browser's hyphenation follow the document's language attribute.
function markDocument(language: Language): void {
  if (typeof document !== 'undefined') document.documentElement.lang = LOCALE_TAGS[language];
}

let current: Language = storedLanguage();
const listeners = new Set<() => void>();
markDocument(current);

export function readLanguage(): Language {
  return current;
}

export function writeLanguage(language: Language): void {
  if (language === current || !isLanguage(language)) return;
  current = language;
  storeLanguage(language);
  markDocument(language);
  // A copy, so a listener that unsubscribes while being notified does not make another one miss it.
  for (const listener of [...listeners]) listener();
}

export function subscribeLanguage(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The current language and its setter; the calling view redraws when the language changes. */
export function useLanguage(): readonly [Language, (language: Language) => void] {
  const language = useSyncExternalStore(subscribeLanguage, readLanguage, readLanguage);
  return [language, writeLanguage];
}

export function localeTag(language: Language = current): string {
  return LOCALE_TAGS[language];
}

const PLACEHOLDER = /\{([^{}]+)\}/g;

/**
 * The text of a message in the current language, with `{name}` placeholders filled from `values`.
 * Falls back to English, then to the key, so a gap in a table never shows an empty place.
 */
export function tr(key: TranslationKey, values?: Readonly<Record<string, string | number>>): string {
  const table: Partial<Record<string, string>> = DICTIONARIES[current];
  const english: Partial<Record<string, string>> = en;
  let text = table[key] ?? english[key] ?? key;
  // Transliterate before filling in, so names the user wrote keep their own letters.
  if (current === 'kk-Latn') text = qslText(text);
  if (values === undefined) return text;
  // One pass over the template: an inserted value is never searched for placeholders itself.
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

/**
 * An error whose message is a fixed text of the language tables: `key` tells screens and tests
 * which one it is without reading words, and the message is in the language of the moment.
 */
export class TranslatedError<K extends TranslationKey = TranslationKey> extends Error {
  readonly key: K;

  constructor(key: K) {
    super(tr(key));
    this.key = key;
  }
}
