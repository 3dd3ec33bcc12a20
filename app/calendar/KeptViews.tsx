// The calendar's views each stay in the page once shown, hidden and left as they were drawn while
// another is shown. Showing one again only paints what the browser kept laid out, and redraws what
// changed meanwhile, instead of building hundreds of days anew on every switch.
import { memo, useRef, type ReactNode } from 'react';

/** Left alone while hidden: its children are those of its last showing until it is shown again. */
const Kept = memo(
  function Kept({ children }: { shown: boolean; children: ReactNode }) {
    return children;
  },
  (_, next) => !next.shown,
);

export interface KeptViewsProps<K extends string> {
  /** Every view, in the order their boxes stand in the page. */
  views: readonly K[];
  shown: K;
  /** What the shown view draws. */
  children: ReactNode;
}

/**
 * The shown view's box carries `calendar-body`; a kept one carries `calendar-kept`, which keeps
 * the browser from drawing, laying out or reaching into it (neither pointer nor focus).
 */
export function KeptViews<K extends string>({ views, shown, children }: KeptViewsProps<K>) {
  // The views shown so far only grow while the calendar is open; adding is the same on a repeated render.
  const drawn = useRef(new Set<K>());
  drawn.current.add(shown);
  return (
    <div className="calendar-views">
      {views
        .filter((view) => drawn.current.has(view))
        .map((view) => (
          <div key={view} className={view === shown ? 'calendar-view calendar-body' : 'calendar-view calendar-kept'}>
            <Kept shown={view === shown}>{view === shown ? children : null}</Kept>
          </div>
        ))}
    </div>
  );
}
