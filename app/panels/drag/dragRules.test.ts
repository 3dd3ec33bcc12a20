import { describe, expect, test } from 'vitest';
import { autoScrollSpeed, dropClass, isCalendarDateZone, positionAt, pointerStillPressed, pressMove, scrolledBy, sideOf } from './dragRules';

describe('when a press becomes a drag', () => {
  test.each([
    ['mouse', 3, 'wait'],
    ['mouse', 4.9, 'wait'],
    ['mouse', 5, 'start'],
    ['mouse', 20, 'start'],
    ['pen', 5, 'start'],
    ['touch', 5, 'wait'],
    ['touch', 15.9, 'wait'],
    ['touch', 16, 'give-up'],
  ] as const)('%s after %d px: %s', (kind, travelled, expected) => {
    expect(pressMove(kind, travelled)).toBe(expected);
  });

  test.each([
    ['touch', 0, true],
    ['mouse', 1, true],
    ['mouse', 0, false],
    ['mouse', 2, false],
    ['pen', 3, true],
  ] as const)('%s with buttons %d still pressed: %s', (type, buttons, expected) => {
    expect(pointerStillPressed(type, buttons)).toBe(expected);
  });
});

describe('where a point drops on an item', () => {
  test.each([
    [0, true, 'before'],
    [0.27, true, 'before'],
    [0.28, true, 'inside'],
    [0.5, true, 'inside'],
    [0.72, true, 'inside'],
    [0.73, true, 'after'],
    [1, true, 'after'],
    [0.49, false, 'before'],
    [0.5, false, 'after'],
  ] as const)('ratio %d, inside allowed %s: %s', (ratio, inside, expected) => {
    expect(positionAt(ratio, inside)).toBe(expected);
  });

  test('sideOf splits at the middle', () => {
    expect([sideOf(0), sideOf(0.499), sideOf(0.5), sideOf(1)]).toEqual(['before', 'before', 'after', 'after']);
  });

  test('only the current target carries the insertion class', () => {
    expect(dropClass({ id: 'a', position: 'inside' }, 'a')).toBe('drop-inside');
    expect(dropClass({ id: 'a', position: 'before' }, 'b')).toBe('');
    expect(dropClass(null, 'a')).toBe('');
  });
});

describe('auto-scroll near an edge', () => {
  // A 600 px box at the top of the screen with 2000 px of content, scrolled to the middle.
  const middle = { top: 0, height: 600, scrollTop: 500, scrollHeight: 2000 };
  test.each([
    ['well inside', middle, 300, 0],
    ['at the top edge', middle, 0, -16],
    ['above the box', middle, -20, -16],
    ['half into the top band', middle, 28, -8],
    ['just inside the top band', middle, 55, -1],
    ['at the bottom edge', middle, 600, 16],
    ['half into the bottom band', middle, 572, 8],
    ['top band while at the top', { ...middle, scrollTop: 0 }, 5, 0],
    ['bottom band within 1 px of the bottom', { ...middle, scrollTop: 1399.5 }, 595, 0],
    ['small box: the band is a third of it', { top: 100, height: 90, scrollTop: 10, scrollHeight: 500 }, 175, 8],
  ])('%s', (_, box, y, speed) => {
    expect(autoScrollSpeed(box, y)).toBe(speed);
  });

  test.each([
    ['a step down', 16, 516],
    ['a step up', -16, 484],
    ['up past the top stops at the top', -600, 0],
    ['down past the end stops where the last px shows', 2000, 1400],
  ])('%s', (_, speed, scrollTop) => {
    expect(scrolledBy(middle, speed)).toBe(scrollTop);
  });
});

test.each([
  ['2026-03-05', true],
  ['2026-3-05', false],
  ['root', false],
  ['2026-03-05x', false],
])('calendar day zone %s: %s', (value, expected) => {
  expect(isCalendarDateZone(value)).toBe(expected);
});
