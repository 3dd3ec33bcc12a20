import { expect, test } from 'vitest';
import { spacerWidth } from './SceneHeader';

test.each([
  ['a group that moved left by 240 px gets a spacer of 240 px', 0, 240, 240],
  ['a spacer already there grows by the shift', 12, 8, 20],
  ['a group that moved right shrinks its spacer', 30, -10, 20],
  ['never below 0', 5, -10, 0],
  ['half a pixel is left alone', 7, 0.5, null],
])('%s', (_case, current, shift, width) => {
  expect(spacerWidth(current, shift)).toBe(width);
});
