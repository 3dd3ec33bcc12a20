import { expect, test } from 'vitest';
import { popoverPlace } from './popoverPlace';

const view = { width: 1000, height: 800 };
const size = { width: 260, height: 300 };
const button = (left: number, top: number, width = 30, height = 24) => ({ left, top, right: left + width, bottom: top + height });

test.each([
  ['below, right edges aligned', button(500, 100), false, { left: 270, top: 130 }],
  ['kept 8 px inside the left edge', button(10, 100), false, { left: 8, top: 130 }],
  ['kept 8 px inside the right edge', button(990, 100, 30), false, { left: 732, top: 130 }],
  ['above when it does not fit below', button(500, 600), false, { left: 270, top: 294 }],
  ['below exactly at the bottom margin', button(500, 462), false, { left: 270, top: 492 }],
  ['above when preferred and it fits', button(500, 400), true, { left: 270, top: 94 }],
  ['below when preferred above but it does not fit there', button(500, 200), true, { left: 270, top: 230 }],
  ['never above the top margin', button(500, 200, 30, 500), false, { left: 270, top: 8 }],
] as const)('%s', (_name, at, preferAbove, expected) => {
  expect(popoverPlace(at, size, view, preferAbove)).toEqual(expected);
});
