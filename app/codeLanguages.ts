// The list of code languages (names, aliases and how to load each grammar), loaded on first use so
// that neither the editor nor the reading view carries it in the main bundle.
import type { LanguageDescription } from '@codemirror/language';

let list: Promise<readonly LanguageDescription[]> | null = null;

/** The language list; empty when it cannot be loaded (code then stays uncoloured). */
export function loadCodeLanguages(): Promise<readonly LanguageDescription[]> {
  list ??= import('@codemirror/language-data').then(
    (data) => data.languages,
    () => {
      list = null;
      return [];
    },
  );
  return list;
}
