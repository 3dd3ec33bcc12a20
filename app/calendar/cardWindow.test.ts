import { describe, expect, test } from 'vitest';
import { CARD_OVERSCAN_PX, cardsThrough, cardsToDraw, cardsToFill, FIRST_CARDS, FirstDraws, FOCUS_LEAD, MIN_CARD_PITCH_PX } from './cardWindow';

describe('cards drawn in a day', () => {
  test.each([
    // drawn, total, drawn height, rest top, box bottom, expected
    ['the rest starts below the reach', 4, 30, 120, 400, 400 - CARD_OVERSCAN_PX - 1, 4],
    ['the rest starts just within the reach', 4, 30, 120, 400, 400 - CARD_OVERSCAN_PX, 5],
    ['room for four more at the drawn average of 30 px', 4, 30, 120, 400, 400 + 120 - CARD_OVERSCAN_PX, 8],
    ['never past the last card', 4, 6, 120, 400, 2000, 6],
    ['every card drawn already', 6, 6, 180, 0, 2000, 6],
    ['nothing drawn yet: the smallest card height', 0, 10, 0, 0, 2 * MIN_CARD_PITCH_PX - CARD_OVERSCAN_PX, 2],
    ['cards flatter than any card count as the smallest', 4, 30, 4, 100, 100 + 4 * MIN_CARD_PITCH_PX - CARD_OVERSCAN_PX, 8],
  ])('%s', (_, drawn, total, height, restTop, boxBottom, expected) => {
    expect(cardsToDraw(drawn, total, height, restTop, boxBottom)).toBe(expected);
  });

  test.each([
    ['no card to show', 4, 30, -1, 4],
    ['a card already drawn well above the last', 10, 30, 2, 10],
    ['a card below the drawn ones, and the few after it', 4, 30, 20, 21 + FOCUS_LEAD],
    ['the focus on the last drawn card draws the next', 4, 30, 3, 4 + FOCUS_LEAD],
    ['near the end of the day', 4, 6, 5, 6],
  ])('%s', (_, drawn, total, index, expected) => {
    expect(cardsThrough(drawn, total, index)).toBe(expected);
  });

  test.each([
    // list top, box bottom, pitch
    ['a tall day of 30 px cards', 100, 800, 30],
    ['the bottom plus the overscan an exact multiple of the pitch', 0, 300 - CARD_OVERSCAN_PX, 30],
    ['a month cell of small cards', 420, 530, 19.5],
    ['cards flatter than any card', 0, 200, 4],
    ['a box scrolled out of sight above', 900, 100, 30],
  ])('a box first drawn with the cards it needs stops there: %s', (_, listTop, boxBottom, pitch) => {
    const fill = cardsToFill(listTop, boxBottom, pitch);
    const height = fill * Math.max(MIN_CARD_PITCH_PX, pitch);
    expect(fill).toBeGreaterThanOrEqual(1);
    // Nothing more to draw at that count...
    expect(cardsToDraw(fill, 1000, height, listTop + height, boxBottom)).toBe(fill);
    // ...and one card fewer would not have filled the box.
    if (fill > 1) expect(cardsToDraw(fill - 1, 1000, height - Math.max(MIN_CARD_PITCH_PX, pitch), listTop + height - Math.max(MIN_CARD_PITCH_PX, pitch), boxBottom)).toBeGreaterThan(fill - 1);
  });

  test('a new day draws the most its pool needed in the latest frame that measured one', () => {
    const draws = new FirstDraws();
    expect(draws.get('month')).toBe(FIRST_CARDS);
    // One frame: days of one-line cards need more than days of two-line cards, in either order.
    draws.learn('month', 5, 100);
    draws.learn('month', 8, 100);
    draws.learn('month', 6, 100);
    expect(draws.get('month')).toBe(8);
    // Pools apart.
    draws.learn('week', 17, 100);
    expect([draws.get('month'), draws.get('week')]).toEqual([8, 17]);
    // A later frame (a smaller window) replaces it, up or down.
    draws.learn('month', 3, 116);
    expect(draws.get('month')).toBe(3);
    draws.learn('month', 4, 116);
    expect(draws.get('month')).toBe(4);
  });
});
