import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installLocalStorage } from './testing/localStorage';
import { readExternalImagesMode, subscribeExternalImagesMode, writeExternalImagesMode } from './externalImages';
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
