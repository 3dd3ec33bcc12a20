import { beforeEach, describe, expect, test } from 'vitest';
import { installLocalStorage } from '../testing/localStorage';
import { HIDDEN_PANELS_KEY, HIDDEN_VIEWS_KEY, classifyLayout, layoutConditionsToApply, readHiddenPanels, readHiddenViews, subscribeHiddenViews, toggleHiddenView, togglePanel, writeHiddenPanels } from './layout';

beforeEach(() => {
  installLocalStorage();
});

describe('layout class', () => {
  test.each([
    [false, false, false, 'expanded'],
    [false, true, true, 'expanded'],
    [true, false, true, 'compact'],
    [true, true, true, 'short'],
    [true, true, false, 'tall'],
  ] as const)('narrow %s, wide enough %s, short %s: %s', (narrow, wide, short, layout) => {
    expect(classifyLayout(narrow, wide, short)).toBe(layout);
  });
});

describe('hidden columns', () => {
  test.each([
    [1280, []],
    [1100, []],
    [1000, ['tasks']],
    [820, ['tasks']],
    [800, ['tags', 'tasks']],
  ])('a first start %i px wide hides %o', (width, hidden) => {
    expect([...readHiddenPanels(width)].sort()).toEqual(hidden);
  });

  test('a stored set wins over the width; unknown members are dropped; unreadable reads as absent', () => {
    localStorage.setItem(HIDDEN_PANELS_KEY, JSON.stringify(['notes', 'bogus']));
    expect([...readHiddenPanels(800)]).toEqual(['notes']);
    localStorage.setItem(HIDDEN_PANELS_KEY, '{not json');
    expect([...readHiddenPanels(1000)]).toEqual(['tasks']);
  });

  test('toggling stores the whole set', () => {
    const next = togglePanel(togglePanel(new Set(['tasks']), 'tags'), 'tasks');
    writeHiddenPanels(next);
    expect(JSON.parse(localStorage.getItem(HIDDEN_PANELS_KEY)!)).toEqual(['tags']);
  });

  test('hidden views keep only optional views', () => {
    localStorage.setItem(HIDDEN_VIEWS_KEY, JSON.stringify(['canvas', 'note', 'tasks', 7]));
    expect([...readHiddenViews()]).toEqual(['canvas']);
  });

  test('toggling a view changes the one snapshot every reader holds, stores it in order and tells the listeners', () => {
    localStorage.setItem(HIDDEN_VIEWS_KEY, JSON.stringify(['cards']));
    const before = readHiddenViews();
    expect(readHiddenViews()).toBe(before);
    let told = 0;
    const stop = subscribeHiddenViews(() => told++);
    toggleHiddenView('calendar');
    expect([...readHiddenViews()].sort()).toEqual(['calendar', 'cards']);
    expect(JSON.parse(localStorage.getItem(HIDDEN_VIEWS_KEY)!)).toEqual(['calendar', 'cards']);
    toggleHiddenView('cards');
    expect([...readHiddenViews()]).toEqual(['calendar']);
    expect(told).toBe(2);
    stop();
    toggleHiddenView('calendar');
    expect(told).toBe(2);
    expect(readHiddenViews().size).toBe(0);
  });
});

describe('layout conditions held while typing', () => {
  const at = (narrow: boolean, short: boolean, width: number) => ({ narrow, wideEnough: width >= 600, short, width });
  test.each([
    ['nobody types: the new reading applies', at(true, false, 800), at(true, true, 800), false, at(true, true, 800)],
    ['typing, same width: short is held', at(true, false, 800), at(true, true, 800), true, at(true, false, 800)],
    ['typing, same width: narrow is held', at(true, true, 800), at(false, false, 800), true, at(true, true, 800)],
    ['typing, the device turned: applies at once', at(true, false, 800), at(true, true, 900), true, at(true, true, 900)],
  ] as const)('%s', (_, applied, measured, typing, expected) => {
    expect(layoutConditionsToApply(applied, measured, typing)).toEqual(expected);
  });
});
