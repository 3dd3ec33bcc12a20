// The one drag surface every list and board uses: a press on an item becomes a drag by the rules
// of dragRules, the target under the pointer is looked up at every move, and a release drops on
// an item of this surface or on an external zone another panel carries.
import { useCallback, useEffect, useRef, useState } from 'react';
import { setDragActive } from './dragFlag';
import './drag.css';
import { itemTargetAt, measureScroller, scrollerAt, zoneAt, type ZoneHit } from './dragDom';
import {
  autoScrollSpeed,
  CLICK_SUPPRESS_MS,
  distance,
  pointerKind,
  pointerStillPressed,
  pressMove,
  scrolledBy,
  TOUCH_HOLD_MS,
  type DropTarget,
  type PointerKind,
  type ScrollBox,
} from './dragRules';

export interface DragState {
  draggingId: string | null;
  target: DropTarget | null;
  /** The value of the external zone under the pointer. */
  externalId: string | null;
}

export interface TreeDragOptions {
  enabled?: boolean;
  /** The data attribute naming the items of this surface. */
  attr: string;
  onDrop(draggedId: string, target: DropTarget): void;
  allowInside?: boolean;
  /** External zone attributes, in the order their values are read. */
  zones?: readonly string[];
  onZoneDrop?(draggedId: string, value: string, point: { x: number; y: number }, attribute: string): void;
}

export interface TreeDrag {
  state: DragState;
  /** To be called on a pointer press over an item. */
  onPress(id: string, event: React.PointerEvent): void;
  /** True once if a drop happened less than 250 ms ago. */
  shouldSuppressClick(): boolean;
}

const IDLE: DragState = { draggingId: null, target: null, externalId: null };

interface Press {
  id: string;
  kind: PointerKind;
  pointerId: number;
  startX: number;
  startY: number;
  x: number;
  y: number;
  started: boolean;
  hold: ReturnType<typeof setTimeout> | null;
  target: DropTarget | null;
  zone: ZoneHit | null;
  scroller: HTMLElement | null;
  /** The scroller as measured when the pointer last moved; its place stays put while it scrolls. */
  box: ScrollBox | null;
  speed: number;
  frame: number | null;
}

/** A press on these does its own thing (typing, a button of its own) and never starts a drag. */
const NO_DRAG = 'input, textarea, select, [contenteditable="true"], [data-no-drag]';

export function useTreeDrag(options: TreeDragOptions): TreeDrag {
  const enabled = options.enabled !== false;
  const opts = useRef(options);
  opts.current = options;
  const press = useRef<Press | null>(null);
  const suppressUntil = useRef(0);
  const [state, setState] = useState<DragState>(IDLE);
  const shown = useRef<DragState>(IDLE);

  const publish = useCallback((next: DragState) => {
    const was = shown.current;
    if (was.draggingId === next.draggingId && was.externalId === next.externalId && was.target?.id === next.target?.id && was.target?.position === next.target?.position) return;
    shown.current = next;
    setState(next);
  }, []);

  const leaveZone = useCallback((p: Press) => {
    if (!p.zone) return;
    p.zone.element.classList.remove('drag-over');
    p.zone.element.dispatchEvent(new CustomEvent('zeku:dragleave', { bubbles: true }));
    p.zone = null;
  }, []);

  const stopScroll = useCallback((p: Press) => {
    if (p.frame !== null) cancelAnimationFrame(p.frame);
    p.frame = null;
    p.speed = 0;
  }, []);

  const finish = useCallback(
    (drop: boolean) => {
      const p = press.current;
      if (!p) return;
      press.current = null;
      if (p.hold) clearTimeout(p.hold);
      stopScroll(p);
      if (p.started) {
        suppressUntil.current = drop ? performance.now() + CLICK_SUPPRESS_MS : 0;
        const zone = p.zone;
        leaveZone(p);
        setDragActive(false);
        if (drop) {
          const o = opts.current;
          if (zone) o.onZoneDrop?.(p.id, zone.value, { x: p.x, y: p.y }, zone.attribute);
          else if (p.target) o.onDrop(p.id, p.target);
        }
      }
      publish(IDLE);
    },
    [leaveZone, publish, stopScroll],
  );

  // Finds the target and the zone at the press's last point and tells the panel.
  const locate = useCallback(
    (p: Press) => {
      const o = opts.current;
      p.target = itemTargetAt(o.attr, p.x, p.y, p.id, o.allowInside !== false);
      const zone = p.target ? null : zoneAt(o.zones ?? [], p.x, p.y, o.attr, p.id);
      if (zone?.element !== p.zone?.element) {
        leaveZone(p);
        if (zone) zone.element.classList.add('drag-over');
        p.zone = zone;
      }
      if (zone) zone.element.dispatchEvent(new CustomEvent('zeku:dragover', { bubbles: true, detail: { x: p.x, y: p.y } }));
      publish({ draggingId: p.id, target: p.target, externalId: zone?.value ?? null });
    },
    [leaveZone, publish],
  );

  const scrollStep = useCallback(() => {
    const p = press.current;
    if (!p || !p.scroller || !p.box || p.speed === 0) {
      if (p) p.frame = null;
      return;
    }
    // All reads before the one write of the frame, so the step forces no extra layout.
    const box = p.box;
    box.scrollTop = p.scroller.scrollTop;
    box.scrollHeight = p.scroller.scrollHeight;
    box.scrollTop = scrolledBy(box, p.speed);
    p.scroller.scrollTop = box.scrollTop;
    p.speed = autoScrollSpeed(box, p.y);
    locate(p);
    p.frame = p.speed === 0 ? null : requestAnimationFrame(scrollStep);
  }, [locate]);

  const moveTo = useCallback(
    (p: Press, x: number, y: number) => {
      p.x = x;
      p.y = y;
      locate(p);
      p.scroller = scrollerAt(x, y);
      p.box = p.scroller ? measureScroller(p.scroller) : null;
      p.speed = p.box ? autoScrollSpeed(p.box, y) : 0;
      if (p.speed !== 0 && p.frame === null) p.frame = requestAnimationFrame(scrollStep);
    },
    [locate, scrollStep],
  );

  const start = useCallback(
    (p: Press) => {
      if (p.hold) clearTimeout(p.hold);
      p.hold = null;
      p.started = true;
      setDragActive(true);
      // Whatever text selection the press made is dropped.
      window.getSelection()?.removeAllRanges();
      moveTo(p, p.x, p.y);
    },
    [moveTo],
  );

  useEffect(() => {
    if (!enabled) return;
    const onMove = (event: PointerEvent) => {
      const p = press.current;
      if (!p || event.pointerId !== p.pointerId) return;
      if (p.kind !== 'touch' && !pointerStillPressed(event.pointerType, event.buttons)) {
        // The release happened outside the window.
        finish(false);
        return;
      }
      if (!p.started) {
        const step = pressMove(p.kind, distance(p.startX, p.startY, event.clientX, event.clientY));
        if (step === 'give-up') {
          finish(false);
          return;
        }
        if (step === 'wait') return;
        p.x = event.clientX;
        p.y = event.clientY;
        start(p);
        event.preventDefault();
        return;
      }
      event.preventDefault();
      moveTo(p, event.clientX, event.clientY);
    };
    const onUp = (event: PointerEvent) => {
      const p = press.current;
      if (!p || event.pointerId !== p.pointerId) return;
      if (p.started) {
        p.x = event.clientX;
        p.y = event.clientY;
        stopScroll(p);
        locate(p);
      }
      finish(true);
    };
    const cancel = () => finish(false);
    const onCancel = (event: PointerEvent) => {
      if (press.current && event.pointerId === press.current.pointerId) finish(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || !press.current) return;
      if (press.current.started) event.preventDefault();
      finish(false);
    };
    const onVisibility = () => {
      if (document.hidden) finish(false);
    };
    // Preventing the pointer event alone does not stop a touch from scrolling.
    const onTouchMove = (event: TouchEvent) => {
      if (press.current?.started) event.preventDefault();
    };
    const onContextMenu = (event: Event) => {
      if (press.current && press.current.kind === 'touch') event.preventDefault();
    };
    window.addEventListener('pointermove', onMove, { passive: false });
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('blur', cancel);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('touchmove', onTouchMove, { passive: false });
    window.addEventListener('contextmenu', onContextMenu, true);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('blur', cancel);
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('touchmove', onTouchMove);
      window.removeEventListener('contextmenu', onContextMenu, true);
      // A surface that goes away mid-drag must not leave the gestures of the window silenced.
      finish(false);
    };
  }, [enabled, finish, locate, moveTo, start, stopScroll]);

  const onPress = useCallback(
    (id: string, event: React.PointerEvent) => {
      if (!enabled || event.button !== 0 || press.current) return;
      if (event.target instanceof Element && event.target.closest(NO_DRAG)) return;
      const kind = pointerKind(event.pointerType);
      // No text selection begins; the click still happens.
      if (kind !== 'touch') event.preventDefault();
      const p: Press = {
        id,
        kind,
        pointerId: event.pointerId,
        startX: event.clientX,
        startY: event.clientY,
        x: event.clientX,
        y: event.clientY,
        started: false,
        hold: null,
        target: null,
        zone: null,
        scroller: null,
        box: null,
        speed: 0,
        frame: null,
      };
      press.current = p;
      if (kind === 'touch') {
        if (event.target instanceof Element && event.target.closest('[data-drag-handle]')) start(p);
        else p.hold = setTimeout(() => press.current === p && start(p), TOUCH_HOLD_MS);
      }
    },
    [enabled, start],
  );

  const shouldSuppressClick = useCallback(() => {
    if (performance.now() >= suppressUntil.current) return false;
    suppressUntil.current = 0;
    return true;
  }, []);

  return { state, onPress, shouldSuppressClick };
}
