import { beforeEach, expect, test, vi } from 'vitest';
import { installLocalStorage, type MemoryStorage } from './testing/localStorage';

let storage: MemoryStorage;

beforeEach(() => {
  storage = installLocalStorage();
});

/** The formatter after a start of the interface in the given language. */
async function formatterIn(language: string) {
  storage.setItem('zeku:language', language);
  vi.resetModules();
  return (await import('./byteSize')).formatBytes;
}

test.each([
  [undefined, '—'],
  [Number.NaN, '—'],
  [0, '0 B'],
  [1023, '1023 B'],
  [1024, '1.0 KB'],
  [1536, '1.5 KB'],
  [10 * 1024 - 1, '10 KB'],
  [20 * 1024, '20 KB'],
  [325 * 1024, '325 KB'],
  [1024 * 1024 - 1, '1.0 MB'],
  [1024 * 1024, '1.0 MB'],
  [10 * 1024 ** 3, '10 GB'],
  [5 * 1024 ** 4, '5.0 TB'],
])('in English, %s bytes are written %s', async (bytes, text) => {
  const formatBytes = await formatterIn('en');
  expect(formatBytes(bytes)).toBe(text);
});

test.each([
  ['ru', [325 * 1024, 1536, 10 * 1024 ** 3, 512], ['325 КБ', '1,5 КБ', '10 ГБ', '512 Б']],
  ['kk-Cyrl', [325 * 1024, 1536, 10 * 1024 ** 3, 512], ['325 КБ', '1,5 КБ', '10 ГБ', '512 Б']],
  ['kk-Latn', [325 * 1024, 1536, 10 * 1024 ** 3, 512], ['325 KB', '1,5 KB', '10 GB', '512 B']],
])('in %s the units and the decimal comma are the language’s own', async (language, sizes, texts) => {
  const formatBytes = await formatterIn(language);
  expect(sizes.map((bytes) => formatBytes(bytes))).toEqual(texts);
});

test('the storage line of the settings reads in the interface language', async () => {
  const formatBytes = await formatterIn('ru');
  const { tr } = await import('./i18n');
  expect(tr('used-value-of-value', { used: formatBytes(325 * 1024), total: formatBytes(10 * 1024 ** 3) })).toBe('Занято 325 КБ из 10 ГБ');
});
