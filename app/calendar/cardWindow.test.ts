import { describe, expect, test } from 'vitest';
import { CARD_OVERSCAN_PX, cardsThrough, cardsToDraw, FOCUS_LEAD, MIN_CARD_PITCH_PX } from './cardWindow';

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
});
