import { createHash } from 'node:crypto';
import { describe, expect, test } from 'vitest';
import { createRecoveryPhrase, normalisePhrase, PHRASE_LENGTH, RECOVERY_WORDS, unknownPhraseWords } from './words';

const TWELVE = 'able acid acre aged also arch area army atom aunt away baby';

describe('the word list', () => {
  test('is 256 distinct lower-case words of 3 to 6 letters, sorted, none a prefix of another', () => {
    expect(RECOVERY_WORDS).toHaveLength(256);
    expect(new Set(RECOVERY_WORDS).size).toBe(256);
    expect([...RECOVERY_WORDS].sort()).toEqual(RECOVERY_WORDS);
    for (const word of RECOVERY_WORDS) expect(word).toMatch(/^[a-z]{3,6}$/);
    const prefixes = RECOVERY_WORDS.filter((a) => RECOVERY_WORDS.some((b) => b !== a && b.startsWith(a)));
    expect(prefixes).toEqual([]);
  });

  test('keeps each word at its byte value, the whole list unchanged', () => {
    expect([0, 1, 100, 127, 128, 200, 254, 255].map((i) => RECOVERY_WORDS[i])).toEqual(['able', 'acid', 'dark', 'edge', 'entry', 'honey', 'loaf', 'lock']);
    // Phrases on paper are only readable against this exact list: any change of a word or its place fails here.
    expect(createHash('sha256').update(RECOVERY_WORDS.join(' ')).digest('hex')).toBe('010e388dc3e49b3c7b44938705d133bd81a976df0b4a3edf2ac7c0dfd93f64b8');
  });
});

test('new phrases are twelve list words that normalise to themselves', () => {
  for (let i = 0; i < 200; i++) {
    const phrase = createRecoveryPhrase();
    expect(phrase.split(' ')).toHaveLength(PHRASE_LENGTH);
    expect(normalisePhrase(phrase)).toBe(phrase);
  }
});

describe('normalisePhrase', () => {
  test.each([
    ['as given', TWELVE, TWELVE],
    ['in capitals', TWELVE.toUpperCase(), TWELVE],
    ['with double spaces, tabs and line breaks', `  ${TWELVE.split(' ').join('  \t')}\n`, TWELVE],
    ['across lines', TWELVE.split(' ').slice(0, 6).join(' ') + '\r\n' + TWELVE.split(' ').slice(6).join(' '), TWELVE],
    ['with hyphens', TWELVE.split(' ').join('-'), TWELVE],
    ['with every dash U+2010..U+2015', TWELVE.split(' ').map((w, i) => w + String.fromCharCode(0x2010 + (i % 6))).join(''), TWELVE],
    ['with no-break and ideographic spaces', TWELVE.split(' ').join('\u00a0\u3000'), TWELVE],
    ['eleven words', TWELVE.split(' ').slice(0, 11).join(' '), null],
    ['thirteen words', `${TWELVE} lock`, null],
    ['a misspelt word', TWELVE.replace('atom', 'atum'), null],
    ['a word run together', TWELVE.replace('able acid', 'ableacid'), null],
    ['empty', '', null],
  ])('%s', (_, typed, expected) => {
    expect(normalisePhrase(typed)).toBe(expected);
  });
});

describe('unknownPhraseWords', () => {
  test.each([
    [TWELVE, []],
    [TWELVE.replace('atom', 'Atum'), ['atum']],
    ['zebra able zebra lock—qux', ['zebra', 'zebra', 'qux']],
    ['', []],
  ])('%j', (typed, expected) => {
    expect(unknownPhraseWords(typed)).toEqual(expected);
  });
});
