// How many of a day's cards to draw: only as many as reach past the bottom of the day's scrolling
// box, plus a margin, so thousands of tasks cost what a screenful costs. No views here.

/** Drawn beyond the box's bottom edge, so a short scroll finds its cards already there. */
export const CARD_OVERSCAN_PX = 40;
/** No card is shorter than this. */
export const MIN_CARD_PITCH_PX = 16;
/** The first draw of a day before anything is measured. */
export const FIRST_CARDS = 4;
/** A card drawn to take the focus comes with a few after it, so Tab walks on from it. (A card drawn below the box's edge scrolls into view as it takes the focus, and the scroll draws on.) */
export const FOCUS_LEAD = 2;

/**
 * The cards to draw next: `drawn` unchanged while the undrawn rest starts below the box's bottom
 * plus the overscan; otherwise about enough more to reach past it at the drawn cards' average
 * height (`drawnHeight` over `drawn`), at most every card. Taller cards than the average leave the
 * rest within reach, and the caller asks again.
 */
export function cardsToDraw(drawn: number, total: number, drawnHeight: number, restTop: number, boxBottom: number): number {
  if (drawn >= total) return total;
  const room = boxBottom + CARD_OVERSCAN_PX - restTop;
  if (room < 0) return drawn;
  const pitch = drawn > 0 ? Math.max(MIN_CARD_PITCH_PX, drawnHeight / drawn) : MIN_CARD_PITCH_PX;
  return Math.min(total, drawn + Math.max(1, Math.ceil(room / pitch)));
}

/** The count to draw so that `index` and the few cards after it are drawn. */
export function cardsThrough(drawn: number, total: number, index: number): number {
  if (index < 0) return drawn;
  return Math.min(total, Math.max(drawn, index + 1 + FOCUS_LEAD));
}
