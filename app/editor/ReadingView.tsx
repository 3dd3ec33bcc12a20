// The reading view: the note rendered, with no editable element, where task boxes tick, wiki links
// open, code copies and a blocked image loads on a click. Links to addresses never navigate the
// window: they pass the link filter and open in the system's browser.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import './editor.css';
import type { Id } from '../../core/ids';
import { highlightCodeBlocks } from '../codeHighlight';
import { readExternalImagesMode, subscribeExternalImagesMode } from '../externalImages';
import { renderReadingHtml } from '../markdownPresentation';
import { toggleMarkdownTask } from '../noteTasks';
import { useNoteText, useQuery } from '../panels/hooks';
import { setActiveReadingView } from './activeSurface';
import { copyButton } from './copyButton';
import { openExternal } from './externalLinks';

function addCopyButtons(article: HTMLElement): void {
  for (const pre of article.querySelectorAll('pre')) {
    if (pre.querySelector(':scope > .code-copy')) continue;
    const button = copyButton('code-copy', () => pre.querySelector('code')?.textContent ?? '');
    pre.append(button);
  }
}

export function ReadingView({ noteId, openWiki }: { noteId: Id; openWiki(target: string): void }) {
  const article = useRef<HTMLElement>(null);
  const text = useNoteText(noteId);
  const [images, setImages] = useState(readExternalImagesMode);
  useEffect(() => subscribeExternalImagesMode(setImages), []);
  const isDeck = useQuery((ws) => {
    const note = ws.getNote(noteId);
    return note ? ws.isDeckNote(note) : false;
  }, [noteId]);
  const plain = renderReadingHtml(text, isDeck, images);
  const [coloured, setColoured] = useState<{ from: string; html: string } | null>(null);

  useEffect(() => {
    let current = true;
    highlightCodeBlocks(plain).then(
      (html) => {
        // A result for an earlier text is dropped.
        if (current && html !== plain) setColoured({ from: plain, html });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [plain]);
  const html = coloured?.from === plain ? coloured.html : plain;

  useLayoutEffect(() => {
    if (article.current) addCopyButtons(article.current);
  }, [html]);

  useEffect(() => {
    const element = article.current;
    if (!element) return;
    setActiveReadingView(element, noteId);
    return () => setActiveReadingView(null, undefined);
  }, [noteId]);

  const onClick = (event: React.MouseEvent) => {
    const target = event.target as HTMLElement;
    const box = target.closest<HTMLInputElement>('input.md-task-checkbox[data-task-line]');
    if (box) {
      event.preventDefault();
      void toggleMarkdownTask(noteId, Number(box.dataset.taskLine));
      return;
    }
    const deferred = target.closest<HTMLElement>('.deferred-image[data-image-src]');
    if (deferred) {
      // For this rendering only: the next rendering blocks it again.
      const image = document.createElement('img');
      image.src = deferred.dataset.imageSrc ?? '';
      image.alt = deferred.dataset.imageAlt ?? '';
      deferred.replaceWith(image);
      return;
    }
    const wiki = target.closest<HTMLElement>('[data-wiki-target]');
    if (wiki) {
      event.preventDefault();
      openWiki(wiki.dataset.wikiTarget ?? '');
      return;
    }
    followAddress(event, target);
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    const wiki = (event.target as HTMLElement).closest<HTMLElement>('[data-wiki-target]');
    if (wiki && event.key === 'Enter') openWiki(wiki.dataset.wikiTarget ?? '');
  };

  return (
    <article
      ref={article}
      className="note-reading selectable"
      data-testid="note-reading"
      onClick={onClick}
      onAuxClick={(event) => followAddress(event, event.target as HTMLElement)}
      onKeyDown={onKeyDown}
      // The renderer escapes the source and allows only its own elements and safe addresses.
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}

/** An address link never navigates the window: a fragment scrolls here, anything else opens outside. */
function followAddress(event: React.MouseEvent, target: HTMLElement): void {
  const link = target.closest<HTMLAnchorElement>('a[href]');
  if (!link) return;
  event.preventDefault();
  const href = link.getAttribute('href') ?? '';
  if (href.startsWith('#')) {
    document.getElementById(decodeURIComponent(href.slice(1)))?.scrollIntoView({ block: 'start' });
    return;
  }
  openExternal(href);
}
