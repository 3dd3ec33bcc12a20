import { describe, expect, it } from 'vitest';
import { virtualWindow } from './useVirtualRows';

describe('the rows drawn for a scroll position', () => {
  it.each([
    [10_000, 0, 600, { first: 0, last: 16, total: 600_000 }],
    [10_000, 6000, 600, { first: 94, last: 116, total: 600_000 }],
    [10_000, 599_400, 600, { first: 9984, last: 10_000, total: 600_000 }],
    [3, 0, 600, { first: 0, last: 3, total: 180 }],
    [0, 0, 600, { first: 0, last: 0, total: 0 }],
  ])('%i rows at %i px in a %i px box', (count, top, height, wanted) => {
    expect(virtualWindow(count, 60, top, height)).toEqual(wanted);
  });
});
