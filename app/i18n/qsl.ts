// Kazakh from Cyrillic to Latin script in the QSL scheme: plain ASCII letters plus the digraphs
// gh, ng, kh and sh, so the Latin texts can be derived instead of maintained by hand.

const LOWER: Readonly<Record<string, string>> = {
  а: 'a', ә: 'a', б: 'b', в: 'v', г: 'g', ғ: 'gh', д: 'd', е: 'e',
  ё: 'io', ж: 'j', з: 'z', и: 'i', й: 'i', к: 'k', қ: 'q', л: 'l',
  м: 'm', н: 'n', ң: 'ng', о: 'o', ө: 'o', п: 'p', р: 'r', с: 's',
  т: 't', у: 'u', ұ: 'u', ү: 'u', ф: 'f', х: 'kh', һ: 'h', ц: 's',
  ч: 'ch', ш: 'sh', щ: 'sh', ы: 'i', і: 'i', э: 'e', ю: 'iu', я: 'ia',
  ь: '', ъ: '',
};

// A capital gives the Latin form with only its first letter capitalised: Ш → Sh, not SH.
const LETTERS: ReadonlyMap<string, string> = new Map(
  Object.entries(LOWER).flatMap(([cyrillic, latin]) => [
    [cyrillic, latin],
    [cyrillic.toUpperCase(), latin.charAt(0).toUpperCase() + latin.slice(1)],
  ]),
);

// и or й before я, ё or ю would give a doubled i (Jariialau); the order matters for mixed case.
const DOUBLED_I: ReadonlyArray<readonly [string, string]> = [
  ['IIA', 'IA'], ['IIa', 'Ia'], ['Iia', 'Ia'], ['iia', 'ia'],
  ['IIO', 'IO'], ['IIo', 'Io'], ['Iio', 'Io'], ['iio', 'io'],
  ['IIU', 'IU'], ['IIu', 'Iu'], ['Iiu', 'Iu'], ['iiu', 'iu'],
];

// Accepted spellings of a few terms that the letter table alone gets wrong. Boundaries are ASCII
// word characters on purpose: the text is Latin by now, and \b would change meaning with flags.
const TERMS: ReadonlyArray<readonly [RegExp, string]> = [
  // Only the word start changes, so Kazakh endings survive: tegter → tagter.
  [/(?<![A-Za-z0-9_])Teg/g, 'Tag'],
  [/(?<![A-Za-z0-9_])teg/g, 'tag'],
  [/(?<![A-Za-z0-9_])(?:Khidjri|Khijri)(?![A-Za-z0-9_])/g, 'Hijri'],
  [/(?<![A-Za-z0-9_])Jyl(?![A-Za-z0-9_])/g, 'Jil'],
];

/** Transliterates Cyrillic Kazakh text to Latin script; characters outside the table stay as they are. */
export function qslText(text: string): string {
  let latin = '';
  for (const char of text) latin += LETTERS.get(char) ?? char;
  for (const [doubled, single] of DOUBLED_I) latin = latin.replaceAll(doubled, single);
  for (const [pattern, replacement] of TERMS) latin = latin.replace(pattern, replacement);
  return latin;
}
