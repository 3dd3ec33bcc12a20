// Real pointer and touch input for drag tests: the mouse through playwright, touches through the
// DevTools protocol (a context made with touch), with points taken from elements on screen.
import type { CDPSession, Locator, Page } from 'playwright-core';

export interface Point {
  x: number;
  y: number;
}

/** A point inside an element: `at` 0 is its top edge, 1 its bottom; `across` likewise left to right. */
export async function pointIn(locator: Locator, at = 0.5, across = 0.5): Promise<Point> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('element is not on screen');
  return { x: box.x + box.width * across, y: box.y + box.height * at };
}

/** Presses the primary button at `from`, moves to `to` in steps, optionally waits, and releases. */
export async function mouseDrag(page: Page, from: Point, to: Point, options: { steps?: number; holdMs?: number; release?: boolean } = {}): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: options.steps ?? 8 });
  if (options.holdMs) await page.waitForTimeout(options.holdMs);
  if (options.release !== false) await page.mouse.up();
}

/** One finger, driven through the protocol so the page sees real touch and pointer events. */
export class Finger {
  private constructor(private readonly session: CDPSession) {}

  static async on(page: Page): Promise<Finger> {
    return new Finger(await page.context().newCDPSession(page));
  }

  private send(type: 'touchStart' | 'touchMove' | 'touchEnd', point?: Point) {
    return this.session.send('Input.dispatchTouchEvent', { type, touchPoints: point ? [{ x: point.x, y: point.y }] : [] });
  }

  down(point: Point) {
    return this.send('touchStart', point);
  }

  /** Moves in `steps` straight steps from `from` to `to`. */
  async move(from: Point, to: Point, steps = 8): Promise<void> {
    for (let i = 1; i <= steps; i++) await this.send('touchMove', { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps });
  }

  up() {
    return this.send('touchEnd');
  }
}
