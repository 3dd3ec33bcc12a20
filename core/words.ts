// The recovery phrase: twelve words, each one random byte as an index into a fixed list of 256.
// A phrase written on paper is only readable against this exact list in this exact order, so the
// list never changes once phrases exist.

export const PHRASE_LENGTH = 12;

// prettier-ignore
export const RECOVERY_WORDS: readonly string[] = Object.freeze([
  'able', 'acid', 'acre', 'aged', 'also', 'arch', 'area', 'army', 'atom', 'aunt', 'away', 'baby', 'back', 'bake', 'bald', 'band',
  'bank', 'barn', 'base', 'bath', 'beam', 'bean', 'bear', 'beef', 'bell', 'belt', 'bend', 'best', 'bike', 'bird', 'bite', 'blue',
  'boat', 'body', 'boil', 'bold', 'bone', 'book', 'boot', 'born', 'both', 'bowl', 'brave', 'bread', 'brick', 'bring', 'brush', 'build',
  'bulk', 'bush', 'busy', 'cake', 'calm', 'camp', 'cane', 'card', 'care', 'cart', 'case', 'cash', 'cave', 'cell', 'chain', 'chair',
  'chalk', 'charm', 'chase', 'cheap', 'chess', 'chief', 'city', 'clay', 'clean', 'clear', 'climb', 'clock', 'cloth', 'cloud', 'coal', 'coast',
  'coat', 'coin', 'cold', 'cook', 'cool', 'copy', 'cord', 'cork', 'corn', 'cost', 'crane', 'crash', 'cream', 'crop', 'crowd', 'crown',
  'cube', 'curl', 'cycle', 'dance', 'dark', 'dawn', 'deal', 'deep', 'deer', 'desk', 'dial', 'dice', 'dish', 'dive', 'dock', 'door',
  'dove', 'draft', 'drain', 'dream', 'dress', 'drift', 'drink', 'drive', 'drum', 'dust', 'duty', 'eagle', 'early', 'earth', 'east', 'edge',
  'entry', 'equal', 'even', 'exact', 'face', 'fact', 'fade', 'fair', 'fall', 'farm', 'fast', 'fear', 'feast', 'field', 'film', 'find',
  'fire', 'fish', 'flag', 'flame', 'flash', 'fleet', 'float', 'flood', 'floor', 'flour', 'flute', 'foam', 'fold', 'fork', 'form', 'fort',
  'frame', 'fresh', 'frost', 'fruit', 'fuel', 'gain', 'game', 'gate', 'gift', 'glad', 'glass', 'globe', 'glove', 'goat', 'gold', 'grain',
  'grape', 'grass', 'green', 'grid', 'group', 'grow', 'guard', 'guest', 'guide', 'hail', 'half', 'hall', 'hand', 'harbor', 'hawk', 'heart',
  'heat', 'hedge', 'help', 'herd', 'hill', 'hive', 'hold', 'home', 'honey', 'hood', 'hook', 'hope', 'horn', 'horse', 'hotel', 'hour',
  'house', 'human', 'hunt', 'ice', 'idea', 'inch', 'index', 'iron', 'island', 'jacket', 'jelly', 'join', 'joke', 'judge', 'juice', 'jump',
  'keep', 'kettle', 'key', 'kind', 'king', 'kite', 'knee', 'knife', 'knot', 'lace', 'lake', 'lamp', 'land', 'lane', 'large', 'late',
  'laugh', 'lawn', 'layer', 'leaf', 'learn', 'left', 'lemon', 'level', 'light', 'lime', 'line', 'lion', 'list', 'load', 'loaf', 'lock',
]);

const WORD_SET: ReadonlySet<string> = new Set(RECOVERY_WORDS);

// White space, the ASCII hyphen-minus and U+2010–U+2015: whatever a keyboard or an autocorrect puts
// between words when a phrase is typed again.
const SEPARATORS = /[\s\u002D\u2010-\u2015]+/u;

function pieces(typed: string): string[] {
  return typed
    .toLowerCase()
    .split(SEPARATORS)
    .filter((piece) => piece.length > 0);
}

/** A new phrase from twelve bytes of the platform's secure generator. */
export function createRecoveryPhrase(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(PHRASE_LENGTH));
  return Array.from(bytes, (byte) => RECOVERY_WORDS[byte]).join(' ');
}

/** The canonical phrase (twelve list words joined by single spaces), or null. */
export function normalisePhrase(typed: string): string | null {
  const words = pieces(typed);
  if (words.length !== PHRASE_LENGTH) return null;
  if (!words.every((word) => WORD_SET.has(word))) return null;
  return words.join(' ');
}

/** The typed words that are not in the list, in typed order, repeats kept: the typos to point at. */
export function unknownPhraseWords(typed: string): string[] {
  return pieces(typed).filter((word) => !WORD_SET.has(word));
}
