// The editor's context menu (mouse only: on a touch screen a long press belongs to the platform's
// selection menu). Placed at the pointer and moved in so it fits the window.
import { useRef, useState } from 'react';
import './editor.css';
import type { Id } from '../../core/ids';
import { tr } from '../i18n';
import { moveMarkdownTasksToTree } from '../noteTasks';
import { Menu, MenuItem } from '../panels/ui/Menu';
import {
  requestBulletList,
  requestCopy,
  requestCut,
  requestHeading,
  requestInlineFormat,
  requestMarkdownLink,
  requestPaste,
  requestSelectAll,
  requestTaskCheckbox,
  selectedEditorLineNumbers,
} from './activeSurface';

const MENU_WIDTH = 230;
const MENU_ROOM = 500;
const FLYOUT_WIDTH = 160;
const FLYOUT_ROOM = 160;
const EDGE = 8;

/** Where the menu opens for a pointer at (x, y) in a window of the given size. */
export function menuPlace(x: number, y: number, width: number, height: number): { left: number; top: number } {
  return { left: Math.min(x, width - MENU_WIDTH), top: Math.max(EDGE, Math.min(y, height - MENU_ROOM)) };
}

/** The heading flyout beside its item: to the right if it fits, else to the left, kept on screen. */
export function flyoutPlace(item: { left: number; right: number; top: number }, width: number, height: number): { left: number; top: number } {
  const right = item.right + 4;
  const left = right + FLYOUT_WIDTH <= width - EDGE ? right : Math.max(EDGE, item.left - 4 - FLYOUT_WIDTH);
  return { left, top: Math.min(Math.max(EDGE, item.top - 4), height - FLYOUT_ROOM) };
}

/** "⌘B" on Apple systems, "Ctrl+B" elsewhere; with shift "⇧⌘L" or "Ctrl+Shift+L". */
export function shortcut(key: string, shift = false, apple = /Mac|iPhone|iPad/.test(typeof navigator === 'undefined' ? '' : navigator.platform)): string {
  if (apple) return `${shift ? '⇧' : ''}⌘${key}`;
  return `Ctrl+${shift ? 'Shift+' : ''}${key}`;
}

export interface EditorMenuState {
  x: number;
  y: number;
  hasTasks: boolean;
}

export function EditorContextMenu({
  noteId,
  at,
  onClose,
  openTemplates,
}: {
  noteId: Id;
  at: EditorMenuState;
  onClose(): void;
  openTemplates?: () => void;
}) {
  const [flyout, setFlyout] = useState<{ left: number; top: number } | null>(null);
  const headingItem = useRef<HTMLDivElement>(null);
  const act = (action: () => unknown) => () => {
    onClose();
    void action();
  };
  const showFlyout = () => {
    const rect = headingItem.current?.getBoundingClientRect();
    if (rect) setFlyout(flyoutPlace(rect, window.innerWidth, window.innerHeight));
  };
  const item = (label: string, keys: string, action: () => unknown, hover = () => setFlyout(null)) => (
    <div onPointerEnter={hover}>
      <MenuItem onSelect={act(action)}>
        <span className="menu-label">{label}</span>
        <span className="menu-shortcut" aria-hidden="true">{keys}</span>
      </MenuItem>
    </div>
  );
  return (
    <>
      <Menu label={tr('editing')} onClose={onClose} className="editor-menu" position={menuPlace(at.x, at.y, window.innerWidth, window.innerHeight)}>
        {item(tr('cut'), shortcut('X'), requestCut)}
        {item(tr('copy'), shortcut('C'), requestCopy)}
        {item(tr('paste'), shortcut('V'), requestPaste)}
        {item(tr('select-all'), shortcut('A'), requestSelectAll)}
        <div className="menu-divider" role="separator" />
        {item(tr('bold'), shortcut('B'), () => requestInlineFormat('bold'))}
        {item(tr('italic'), shortcut('I'), () => requestInlineFormat('italic'))}
        {item(tr('insert-link'), '[]()', requestMarkdownLink)}
        <div ref={headingItem} onPointerEnter={showFlyout}>
          <MenuItem onSelect={showFlyout}>
            <span className="menu-label">{tr('heading')}</span>
            <span className="menu-shortcut" aria-hidden="true">›</span>
          </MenuItem>
        </div>
        <div className="menu-divider" role="separator" />
        {item(tr('checkbox'), shortcut('L', true), () => requestTaskCheckbox(noteId))}
        {item(tr('bulleted-list'), shortcut('8', true), () => requestBulletList(noteId))}
        {openTemplates && item(tr('insert-template'), '', openTemplates)}
        <div className="menu-divider" role="separator" />
        <div onPointerEnter={() => setFlyout(null)}>
          <MenuItem
            disabled={!at.hasTasks}
            onSelect={act(() => moveMarkdownTasksToTree(noteId, new Set(selectedEditorLineNumbers())))}
          >
            {tr('move-selection-to-tasks')}
          </MenuItem>
        </div>
        {/* Inside the menu, so a press on it is not a press outside. */}
        {flyout && (
          <div role="menu" aria-label={tr('heading')} className="menu editor-menu heading-flyout" style={{ position: 'fixed', ...flyout }}>
            {[1, 2, 3].map((level) => (
              <MenuItem key={level} onSelect={act(() => requestHeading(level))}>
                <span className="menu-label">{tr('heading-value', { level })}</span>
                <span className="menu-shortcut" aria-hidden="true">{'#'.repeat(level)}</span>
              </MenuItem>
            ))}
            <div className="menu-divider" role="separator" />
            <MenuItem onSelect={act(() => requestHeading(0))}>{tr('plain-text')}</MenuItem>
          </div>
        )}
      </Menu>
    </>
  );
}
