import { describe, expect, it } from 'vitest';
import type { NoteMeta } from '../../../core/model';
import { chooserEntries } from './chooserEntries';
import { fillPlaceholders } from './templates';

describe('template placeholders', () => {
  const time = new Date(2024, 2, 5, 7, 4);
  it('fills every date and time in the locale and changes nothing else', () => {
    const date = time.toLocaleDateString('en-US', { day: 'numeric', month: 'short', year: 'numeric' });
    expect(fillPlaceholders('{{date}} at {{time}}, again {{date}}; {{other}} {date}', time, 'en-US')).toBe(`${date} at 07:04, again ${date}; {{other}} {date}`);
    expect(date).toContain('5');
    expect(fillPlaceholders('plain', time, 'ru-RU')).toBe('plain');
    expect(fillPlaceholders('{{time}}', new Date(2024, 0, 1, 0, 30), 'en-US')).toBe('00:30');
  });
});

describe('chooser entries', () => {
  const meta = (id: string, title: string, tags: string[] = []): NoteMeta => ({ id, title, tags, created: '', updated: '' });
  const notes = new Map([
    ['a', meta('a', 'Plan')],
    ['b', meta('b', '')],
    ['d', meta('d', 'Deck', ['cards'])],
  ]);
  const texts: Record<string, string> = { a: '# Plan\nfirst [[x|words]]', d: '# Deck\nQ :: A // 240101 3 0' };
  it('keeps the candidates that still exist, with their previews', () => {
    const entries = chooserEntries(['a', 'gone', 'b', 'd'], (id) => notes.get(id), (id) => texts[id] ?? '', (n) => n.tags.includes('cards'));
    expect(entries).toEqual([
      { id: 'a', title: 'Plan', preview: 'first words' },
      { id: 'b', title: '', preview: '' },
      { id: 'd', title: 'Deck', preview: 'Q :: A' },
    ]);
  });
});
