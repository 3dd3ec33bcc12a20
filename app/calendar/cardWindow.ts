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

/**
 * The cards a box needs when drawn from its top: enough to reach past its bottom plus the overscan
 * at `pitch` apart, so that a day drawn with this many finds the rest beyond reach and stops there.
 * `listTop` is where the cards begin, as if the box were scrolled to its top.
 */
export function cardsToFill(listTop: number, boxBottom: number, pitch: number): number {
  return Math.max(1, Math.floor((boxBottom + CARD_OVERSCAN_PX - listTop) / Math.max(MIN_CARD_PITCH_PX, pitch)) + 1);
}

/**
 * What a new day of each pool (days whose boxes are alike) draws first: the most cards that any
 * box of the pool needed in the latest frame that measured one. The most, because one day's
 * cards of two lines need fewer than another's of one; the latest frame, so a window made smaller
 * brings the count down again.
 */
export class FirstDraws {
  private readonly pools = new Map<string, { count: number; frame: number }>();

  get(pool: string): number {
    return this.pools.get(pool)?.count ?? FIRST_CARDS;
  }

  learn(pool: string, count: number, frame: number): void {
    const was = this.pools.get(pool);
    this.pools.set(pool, { count: was && was.frame === frame ? Math.max(was.count, count) : count, frame });
  }
}
