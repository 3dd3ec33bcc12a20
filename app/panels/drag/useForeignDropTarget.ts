// A panel that is an external zone for another panel's drag: the before/after place among its own
// items that the foreign drag would take, from the zeku:dragover events the drag engine sends.
import { useEffect, useState } from 'react';
import { cardUnderPointer } from './dragDom';
import { sideOf, type DropTarget } from './dragRules';

export function useForeignDropTarget(root: React.RefObject<HTMLElement | null>, attribute: string, ownDrag: boolean): DropTarget | null {
  const [target, setTarget] = useState<DropTarget | null>(null);
  useEffect(() => {
    const element = root.current;
    if (!element) return;
    const onOver = (event: Event) => {
      if (ownDrag) return;
      const { x, y } = (event as CustomEvent<{ x: number; y: number }>).detail;
      const hit = cardUnderPointer(attribute, x, y);
      setTarget((was) => {
        const next = hit ? { id: hit.id, position: sideOf(hit.ratio) } : null;
        return was?.id === next?.id && was?.position === next?.position ? was : next;
      });
    };
    const onLeave = () => setTarget(null);
    element.addEventListener('zeku:dragover', onOver);
    element.addEventListener('zeku:dragleave', onLeave);
    return () => {
      element.removeEventListener('zeku:dragover', onOver);
      element.removeEventListener('zeku:dragleave', onLeave);
    };
  }, [root, attribute, ownDrag]);
  return ownDrag ? null : target;
}
