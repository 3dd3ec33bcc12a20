import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { en } from './i18n/en';
import { qslText } from './i18n/qsl';
import { installLocalStorage, type MemoryStorage } from './testing/localStorage';

type I18n = typeof import('./i18n');

const CYRILLIC = /\p{Script=Cyrillic}/u;
const KEYS = Object.keys(en);

// Texts that are only an abbreviation or a file name may stay in Latin letters: OK, PIN, note.md.
const SAME_IN_EVERY_LANGUAGE = new Set(['close-reminder', 'pin-2', 'note-md']);

function placeholders(text: string): string[] {
  return [...new Set(text.match(/\{[^{}]+\}/g))].sort();
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = installLocalStorage();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.doUnmock('./i18n/ru');
});

/** A fresh start of the interface: the module reads the stored choice again. */
async function start(stored?: string): Promise<I18n> {
  if (stored !== undefined) storage.setItem('zeku:language', stored);
  vi.resetModules();
  return import('./i18n');
}

function withDocument(): { documentElement: { lang: string } } {
  const page = { documentElement: { lang: '' } };
  vi.stubGlobal('document', page);
  return page;
}

describe('message tables', () => {
  test.each(['ru', 'kk-Cyrl', 'kk-Latn'] as const)('%s carries every English key, in the same order', async (language) => {
    const { DICTIONARIES } = await start();
    expect(Object.keys(DICTIONARIES[language])).toEqual(KEYS);
  });

  test.each(['ru', 'kk-Cyrl', 'kk-Latn'] as const)('%s uses exactly the placeholders of the English text', async (language) => {
    const { DICTIONARIES } = await start();
    const table: Record<string, string> = DICTIONARIES[language];
    const wrong = Object.entries(en)
      .filter(([key, text]) => placeholders(table[key] ?? '').join() !== placeholders(text).join())
      .map(([key]) => `${key}: ${table[key]}`);
    expect(wrong).toEqual([]);
  });

  test.each(['ru', 'kk-Cyrl'] as const)('%s leaves nothing in English but names and formats', async (language) => {
    const { DICTIONARIES } = await start();
    const table: Record<string, string> = DICTIONARIES[language];
    const untranslated = KEYS.filter(
      (key) => !SAME_IN_EVERY_LANGUAGE.has(key) && !CYRILLIC.test((table[key] ?? '').replace(/\{[^{}]+\}/g, '')),
    ).map((key) => `${key}: ${table[key]}`);
    expect(untranslated).toEqual([]);
  });

  test('Latin Kazakh has no Cyrillic letter left', async () => {
    const { DICTIONARIES } = await start();
    const leftovers = Object.entries(DICTIONARIES['kk-Latn']).filter(([, text]) => CYRILLIC.test(text));
    expect(leftovers).toEqual([]);
  });

  test('languages are offered in a fixed order with their own names and locale tags', async () => {
    const { LANGUAGES, LANGUAGE_LABELS, localeTag } = await start();
    expect(LANGUAGES.map((language) => [language, LANGUAGE_LABELS[language], localeTag(language)])).toEqual([
      ['en', 'English', 'en-US'],
      ['kk-Cyrl', 'Қазақша', 'kk-Cyrl-KZ'],
      ['kk-Latn', 'Qazaqsha', 'kk-Latn-KZ'],
      ['ru', 'Русский', 'ru-RU'],
    ]);
  });
});

describe('the stored choice', () => {
  test.each([
    ['nothing stored', undefined, 'en'],
    ['an unknown language', 'de', 'en'],
    ['a wrongly cased value', 'RU', 'en'],
    ['Russian', 'ru', 'ru'],
    ['Latin Kazakh', 'kk-Latn', 'kk-Latn'],
  ])('%s (%s) → %s', async (_, stored, expected) => {
    const { readLanguage, localeTag } = await start(stored);
    expect(readLanguage()).toBe(expected);
    expect(localeTag()).toBe(localeTag(readLanguage()));
  });

  test('without local storage, or with one that throws, the language is English and switching still works', async () => {
    vi.stubGlobal('localStorage', undefined);
    const bare = await start();
    expect(bare.readLanguage()).toBe('en');
    bare.writeLanguage('ru');
    expect(bare.readLanguage()).toBe('ru');

    const broken = {
      getItem: () => { throw new Error('denied'); },
      setItem: () => { throw new Error('quota'); },
    };
    vi.stubGlobal('localStorage', broken);
    const failing = await start();
    expect(failing.readLanguage()).toBe('en');
    expect(() => failing.writeLanguage('kk-Cyrl')).not.toThrow();
    expect(failing.tr('settings')).toBe(failing.DICTIONARIES['kk-Cyrl'].settings);
  });

  test('the choice survives a restart', async () => {
    const first = await start();
    first.writeLanguage('kk-Latn');
    expect(storage.getItem('zeku:language')).toBe('kk-Latn');
    const second = await start();
    expect(second.readLanguage()).toBe('kk-Latn');
  });

  test('loads without a document and marks one when there is', async () => {
    await expect(start('ru')).resolves.toBeDefined();
    const page = withDocument();
    await start('ru');
    expect(page.documentElement.lang).toBe('ru-RU');
  });
});

describe('switching the language', () => {
  test('marks the document and notifies every subscriber once, and nothing for the same language', async () => {
    const page = withDocument();
    const i18n = await start();
    expect(page.documentElement.lang).toBe('en-US');
    const calls: string[] = [];
    const removeA = i18n.subscribeLanguage(() => calls.push(`a:${i18n.readLanguage()}`));
    i18n.subscribeLanguage(() => calls.push(`b:${page.documentElement.lang}`));
    // A listener that leaves while being notified must not make the others miss the change.
    const removeC = i18n.subscribeLanguage(() => {
      calls.push('c');
      removeC();
    });
    i18n.subscribeLanguage(() => calls.push('d'));

    i18n.writeLanguage('kk-Cyrl');
    expect(page.documentElement.lang).toBe('kk-Cyrl-KZ');
    expect(calls).toEqual(['a:kk-Cyrl', 'b:kk-Cyrl-KZ', 'c', 'd']);

    calls.length = 0;
    i18n.writeLanguage('kk-Cyrl');
    expect(calls).toEqual([]);

    removeA();
    i18n.writeLanguage('en');
    expect(page.documentElement.lang).toBe('en-US');
    expect(calls).toEqual(['b:en-US', 'd']);
  });
});

describe('tr', () => {
  test.each([
    ['en', 'value-days-left', { count: 3 }, '3 days left'],
    ['ru', 'value-days-left', { count: 3 }, 'осталось дней: 3'],
    ['kk-Latn', 'published', undefined, 'Jarialanghan'],
    ['kk-Latn', 'hijri', undefined, 'Hijri'],
    ['en', 'this-will-make-value', { label: 'Week', count: 4 }, 'This will make: Week 1 … Week 4'],
    ['en', 'completed-at-value', { date: 'May 1' }, 'Completed May 1 at {time}'],
    // An inserted value is text, not a template.
    ['en', 'completed-at-value', { date: '{time}', time: '10:00' }, 'Completed {time} at 10:00'],
  ] as const)('%s %s %o → %s', async (language, key, values, expected) => {
    const { tr } = await start(language);
    expect(tr(key, values)).toBe(expected);
  });

  test('Latin Kazakh tags begin with the accepted term', async () => {
    const { tr } = await start('kk-Latn');
    expect(tr('tags')).toMatch(/^Tagter/);
  });

  test('a name inserted into Latin Kazakh keeps its own letters', async () => {
    const { tr } = await start('kk-Latn');
    const name = 'Жоспар Хижри тегтер';
    const text = tr('rename-value', { name });
    expect(text).toContain(name);
    expect(text.replace(name, '')).not.toMatch(CYRILLIC);
  });

  test('a missing translation falls back to English, then to the key', async () => {
    vi.doMock('./i18n/ru', () => ({ ru: { settings: 'Настройки' } }));
    const { tr } = await start('ru');
    expect(tr('settings')).toBe('Настройки');
    expect(tr('try-again')).toBe('Try again');
    expect(tr('value-days-left', { count: 2 })).toBe('2 days left');
    expect(tr('no-such-key' as never)).toBe('no-such-key');
  });
});

describe('qslText', () => {
  test.each([
    // letters with more than one Latin letter, or none
    ['Ғалым', 'Ghalim'],
    ['Жаңалық', 'Jangaliq'],
    ['Хабар', 'Khabar'],
    ['цирк', 'sirk'],
    ['Щука', 'Shuka'],
    ['Ёлка, юла', 'Iolka, iula'],
    ['съезд, Подъём, ОБЪЕКТ, соль', 'sezd, Podiom, OBEKT, sol'],
    // a capital gives only the first Latin letter capitalised
    ['ШАШ', 'ShASh'],
    ['Қазақша', 'Qazaqsha'],
    ['Әнші Өнер Ұлы Үй Һ Іні', 'Anshi Oner Uli Ui H Ini'],
    // everything outside the table stays
    ['Zeku 2024 — ок! {name} ї', 'Zeku 2024 — ok! {name} ї'],
  ])('letters: %s → %s', (cyrillic, latin) => {
    expect(qslText(cyrillic)).toBe(latin);
  });

  test.each([
    ['жариялау', 'jarialau'],
    ['Жариялау', 'Jarialau'],
    ['ЖАРИЯЛАУ', 'JARIaLAU'],
    ['Ия, ИЯ, ия', 'Ia, Ia, ia'],
    ['Иё, ИЁ, иё', 'Io, Io, io'],
    ['Ию, ИЮ, айю', 'Iu, Iu, aiu'],
    ['IIA IIO IIU', 'IA IO IU'],
  ])('doubled i: %s → %s', (cyrillic, latin) => {
    expect(qslText(cyrillic)).toBe(latin);
  });

  test.each([
    ['тегтер', 'tagter'],
    ['Тегтер', 'Tagter'],
    ['#тег, (Тег)', '#tag, (Tag)'],
    ['Өтегі', 'Otegi'],
    ['ТЕГ', 'TEG'],
    ['éтег', 'étag'],
    ['Хижри', 'Hijri'],
    ['Хиджри', 'Hijri'],
    ['хижри', 'khijri'],
    ['Хижрилік', 'Khijrilik'],
    ['Jyl. Jyly Jyl2', 'Jil. Jyly Jyl2'],
  ])('terms: %s → %s', (cyrillic, latin) => {
    expect(qslText(cyrillic)).toBe(latin);
  });
});
