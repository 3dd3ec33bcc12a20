// A day's cards, drawn only as far down as its scrolling box shows them (plus a margin): the rest
// is one empty block of about their height, drawn as it scrolls into view. Every card is there to
// scroll to; a month of thousands of tasks costs what a screenful costs.
import { memo, useLayoutEffect, useRef, useState, type CSSProperties, type FocusEvent, type ReactNode } from 'react';
import type { Task } from '../../core/model';
import { cardsThrough, cardsToDraw, FIRST_CARDS } from './cardWindow';

export interface CardStyle {
  checkbox: boolean;
  compact?: boolean;
}

export type RenderCard = (task: Task, style: CardStyle) => ReactNode;

export interface DayCardsProps {
  tasks: readonly Task[];
  style: CardStyle;
  renderCard: RenderCard;
  /** A card that must be drawn now: one just moved here by the keyboard, about to take the focus. */
  reveal: string | null;
  className: string;
  /** Shown instead when the day has no cards. */
  empty?: ReactNode;
  /** The kind of box the day sits in: a day moved into another kind measures again before it is drawn. */
  box?: string;
}

/** The nearest box, from the element up, that scrolls vertically. */
function scrollingBox(element: HTMLElement): HTMLElement {
  for (let each: HTMLElement | null = element; each; each = each.parentElement) {
    const overflow = getComputedStyle(each).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return each;
  }
  return document.documentElement;
}

export const DayCards = memo(function DayCards({ tasks, style, renderCard, reveal, className, empty, box: boxKind }: DayCardsProps) {
  const [drawn, setDrawn] = useState(FIRST_CARDS);
  const rest = useRef<HTMLDivElement>(null);
  const total = tasks.length;
  const revealAt = reveal === null ? -1 : tasks.findIndex((task) => task.id === reveal);
  const count = cardsThrough(Math.min(drawn, total), total, revealAt);

  // A card drawn because it was to be revealed stays drawn after the reveal is over.
  useLayoutEffect(() => {
    if (count > drawn) setDrawn(count);
  }, [count, drawn]);

  // Before the first paint and after every change: draw on while the undrawn rest starts within
  // reach of the box's bottom; again on every scroll and resize of the box.
  useLayoutEffect(() => {
    const element = rest.current;
    if (!element) return;
    const box = scrollingBox(element);
    const fill = () => {
      const restTop = element.getBoundingClientRect().top;
      const drawnHeight = restTop - (element.parentElement ?? element).getBoundingClientRect().top;
      const next = cardsToDraw(count, total, drawnHeight, restTop, box.getBoundingClientRect().bottom);
      if (next !== count) setDrawn(next);
    };
    fill();
    box.addEventListener('scroll', fill, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(fill);
    observer?.observe(box);
    return () => {
      box.removeEventListener('scroll', fill);
      observer?.disconnect();
    };
  }, [count, total, boxKind]);

  // Focus reaching one of the last drawn cards draws the next few at once: the scroll that would
  // draw them comes a frame later, and a quick Tab would skip past the undrawn rest of the day.
  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    if (count >= total) return;
    const cards = [...event.currentTarget.children];
    const index = cards.findIndex((card) => card !== rest.current && card.contains(event.target));
    const next = cardsThrough(count, total, index);
    if (next > count) setDrawn(next);
  };

  if (total === 0) return <div className={className}>{empty}</div>;
  const shown = count < total ? tasks.slice(0, count) : tasks;
  return (
    <div className={className} onFocus={onFocus}>
      {shown.map((task) => renderCard(task, style))}
      {count < total && <div ref={rest} className="calendar-cards-rest" aria-hidden="true" style={{ '--rest': total - count } as CSSProperties} />}
    </div>
  );
});
