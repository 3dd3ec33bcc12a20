import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installLocalStorage } from './testing/localStorage';
import { readExternalImagesMode, subscribeExternalImagesMode, writeExternalImagesMode } from './externalImages';
import { qslText, writeLanguage } from './i18n';
import { renderPublishedNoteHtml, renderReadingHtml } from './markdownPresentation';

beforeEach(() => {
  installLocalStorage();
});

describe('external images setting', () => {
  test('"ask" unless the stored value is exactly "load"; writing notifies listeners', () => {
    expect(readExternalImagesMode()).toBe('ask');
    localStorage.setItem('zeku:externalImages', 'LOAD');
    expect(readExternalImagesMode()).toBe('ask');
    const heard = vi.fn();
    const stop = subscribeExternalImagesMode(heard);
    writeExternalImagesMode('load');
    expect(readExternalImagesMode()).toBe('load');
    expect(heard).toHaveBeenCalledWith('load');
    stop();
    writeExternalImagesMode('ask');
    expect(heard).toHaveBeenCalledTimes(1);
  });

  test('unreadable storage reads as "ask"', () => {
    vi.spyOn(localStorage, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readExternalImagesMode()).toBe('ask');
    vi.restoreAllMocks();
  });
});

describe('reading and publishing', () => {
  const image = '![p](https://e.com/p.png)';
  test('the reading view follows the stored mode and draws decks', () => {
    expect(renderReadingHtml(image)).toContain('deferred-image');
    writeExternalImagesMode('load');
    expect(renderReadingHtml(image)).toContain('<img src="https://e.com/p.png"');
    expect(renderReadingHtml(image, false, 'ask')).toContain('deferred-image');
    expect(renderReadingHtml('Q :: A', true)).toContain('md-card');
  });

  test('a published page has its contents, an article, loaded images and addressed wiki links', () => {
    const html = renderPublishedNoteHtml(`# A\n## B\n${image} [[Pub]] [[Not]]`, (target) => (target === 'Pub' ? 'https://p.example/pub' : null));
    expect(html.startsWith('<nav class="md-outline" aria-label="Contents">')).toBe(true);
    expect(html).toContain('<article><h1 id="h-0"');
    expect(html).toContain('<img src="https://e.com/p.png" alt="p"/>');
    expect(html).toContain('<a class="wiki-link" href="https://p.example/pub" rel="noopener noreferrer">Pub</a>');
    expect(html).toContain('<span class="wiki-link-plain">Not</span>');
    expect(html.endsWith('</article>')).toBe(true);
  });
});

describe('task checkboxes speak the interface language', () => {
  test.each([
    ['en', 'Mark as done', 'Mark as not done'],
    ['ru', 'Отметить выполненной', 'Снять отметку о выполнении'],
    ['kk-Cyrl', 'Орындалды деп белгілеу', 'Орындалмады деп белгілеу'],
    // Latin Kazakh is derived from the Cyrillic table.
    ['kk-Latn', qslText('Орындалды деп белгілеу'), qslText('Орындалмады деп белгілеу')],
  ] as const)('%s', (language, markDone, markNotDone) => {
    writeLanguage(language);
    try {
      for (const html of [renderReadingHtml('- [ ] a\n- [x] b'), renderPublishedNoteHtml('- [ ] a\n- [x] b', () => null)]) {
        expect(html).toContain(`data-task-line="0" aria-label="${markDone}"/>`);
        expect(html).toContain(`data-task-line="1" aria-label="${markNotDone}" checked/>`);
      }
    } finally {
      writeLanguage('en');
    }
  });
});
