import { describe, expect, test } from 'vitest';
import { formatVersionMoment } from './versionMoment';

describe('formatVersionMoment', () => {
  const now = new Date(2026, 11, 15, 18, 30);
  test.each([
    ['en-GB', new Date(2026, 11, 15, 9, 5), 'today', 'today 09:05'],
    ['ru-RU', new Date(2026, 11, 15, 23, 59), 'сегодня', 'сегодня 23:59'],
  ])('a moment of the current day in %s reads the word and the time', (locale, at, word, expected) => {
    expect(formatVersionMoment(at.toISOString(), now, locale, word)).toBe(expected);
  });

  test.each(['en-GB', 'ru-RU', 'kk-KZ'])('another day in %s names the day, the short month and the time', (locale) => {
    const at = new Date(2026, 11, 14, 9, 5);
    const text = formatVersionMoment(at.toISOString(), now, locale, 'today');
    expect(text).toBe(at.toLocaleString(locale, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }));
    expect(text).toContain('14');
    expect(text).toContain('09:05');
    expect(text).not.toContain('today');
  });

  test('an unreadable moment is shown as stored', () => {
    expect(formatVersionMoment('garbage', now, 'en-GB', 'today')).toBe('garbage');
  });
});
