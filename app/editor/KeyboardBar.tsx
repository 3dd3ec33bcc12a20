// The row of editing actions that stands above the on-screen keyboard while the editor has the focus
// on a touch screen, where a long press belongs to the platform's own selection menu. It sits on the
// document itself, so no transformed ancestor moves it, and presses on it never take the focus.
import { startCompletion } from '@codemirror/autocomplete';
import { openSearchPanel } from '@codemirror/search';
import type { EditorView } from '@codemirror/view';
import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { tr } from '../i18n';
import { redoEdit, undoEdit } from './bodyBinding';
import { headingLevelAtCursor, runTransform, setHeadingLevel, toggleInlineMarkdown, transformSelectedLines } from './editorCommands';
import { wrapMarkdownLink, wrapWikiLink } from './insertions';
import { nextHeadingLevel } from './lineCommands';

/** Whether this device's main pointer is a finger: the bar and the touch links are for it alone. */
export function isTouchScreen(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
}

/** Pixels between the bottom of the window and the bottom of what is visible above the keyboard. */
function keyboardInset(): number {
  const viewport = window.visualViewport;
  if (!viewport) return 0;
  return Math.max(0, window.innerHeight - (viewport.offsetTop + viewport.height));
}

function useKeyboardInset(): number {
  const [inset, setInset] = useState(keyboardInset);
  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport) return;
    const follow = () => setInset(keyboardInset());
    viewport.addEventListener('resize', follow);
    viewport.addEventListener('scroll', follow);
    return () => {
      viewport.removeEventListener('resize', follow);
      viewport.removeEventListener('scroll', follow);
    };
  }, []);
  return inset;
}

export interface KeyboardBarProps {
  view: EditorView;
  hasTasks: boolean;
  moveTasks(): void;
  openTemplates?: () => void;
}

export function KeyboardBar({ view, hasTasks, moveTasks, openTemplates }: KeyboardBarProps) {
  const inset = useKeyboardInset();
  const button = (sign: string, label: string, action: () => unknown, testId?: string) => (
    <button type="button" tabIndex={-1} className="keyboard-bar-button" aria-label={label} title={label} data-testid={testId} onClick={() => void action()}>
      {sign}
    </button>
  );
  const linkToNote = () => {
    const empty = view.state.selection.main.empty;
    runTransform(view, wrapWikiLink(view.state));
    if (empty) startCompletion(view);
  };
  return createPortal(
    <div
      className="keyboard-bar"
      role="toolbar"
      aria-label={tr('editing')}
      data-testid="keyboard-bar"
      style={{ bottom: inset }}
      // The keyboard stays up: a press here leaves the focus in the editor.
      onPointerDown={(event) => event.preventDefault()}
      onMouseDown={(event) => event.preventDefault()}
    >
      {button('↶', tr('undo'), () => (undoEdit(view), view.focus()))}
      {button('↷', tr('redo'), () => (redoEdit(view), view.focus()))}
      <span className="keyboard-bar-gap" />
      {button('H', tr('heading-tap-again-for-the-next-level'), () => setHeadingLevel(view, nextHeadingLevel(headingLevelAtCursor(view))))}
      {button('B', tr('bold'), () => toggleInlineMarkdown(view, 'bold'))}
      {button('I', tr('italic'), () => toggleInlineMarkdown(view, 'italic'))}
      {button('[]()', tr('insert-link'), () => runTransform(view, wrapMarkdownLink(view.state)))}
      {button('[[', tr('link-to-a-note'), linkToNote)}
      <span className="keyboard-bar-gap" />
      {button('☑', tr('checkbox'), () => transformSelectedLines(view, 'checkbox'))}
      {button('•', tr('bulleted-list'), () => transformSelectedLines(view, 'list'))}
      {openTemplates &&
        button('⎘', tr('insert-template'), () => {
          // The keyboard goes down first, so the bar does not sit under the chooser.
          view.contentDOM.blur();
          openTemplates();
        })}
      {hasTasks && button('⇥', tr('move-selection-to-tasks'), moveTasks)}
      <span className="keyboard-bar-spacer" />
      {button('⌕', tr('find'), () => openSearchPanel(view))}
      {button('⌄', tr('hide-keyboard'), () => view.contentDOM.blur())}
    </div>,
    document.body,
  );
}
