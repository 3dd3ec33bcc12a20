// Rendered HTML read back by a real HTML parser, for tests: the element structure and text that a
// browser would build, with our own attributes and wrappers set aside so that output can be
// compared with another Markdown tool's.
import { parseFragment, type DefaultTreeAdapterMap } from 'parse5';

type ParentNode = DefaultTreeAdapterMap['parentNode'];
type ChildNode = DefaultTreeAdapterMap['childNode'];
export type Element = DefaultTreeAdapterMap['element'];

export function parseHtml(html: string): ParentNode {
  return parseFragment(html);
}

/** Every element of a parsed fragment, in document order. */
export function* elements(node: ParentNode): Generator<Element> {
  for (const child of node.childNodes) {
    if (!('tagName' in child)) continue;
    yield child;
    yield* elements(child.tagName === 'template' ? (child as DefaultTreeAdapterMap['template']).content : child);
  }
}

export function attribute(element: Element, name: string): string | undefined {
  return element.attrs.find((a) => a.name === name)?.value;
}

const BLOCKS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'pre', 'hr', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'div', 'article', 'nav']);
/** The attributes another Markdown tool writes too; the rest (classes, ids, dir, data-) are ours. */
const COMPARED = ['href', 'src', 'alt', 'title'];

export interface ShapeOptions {
  /** Elements that only wrap others (the table's scroll box): replaced by their content. */
  unwrap?: (element: Element) => boolean;
}

const ourWrapper = (element: Element): boolean =>
  (element.tagName === 'div' && attribute(element, 'class') === 'md-table-wrap') ||
  element.tagName === 'article' ||
  // What a note that shows nothing shows.
  (element.tagName === 'p' && attribute(element, 'class') === 'md-empty');

/**
 * A canonical text of a fragment: elements as tag names with the compared attributes, text with
 * runs of white space collapsed and trimmed at block boundaries; code keeps its white space but
 * not its final line feeds.
 */
export function htmlShape(html: string, options: ShapeOptions = {}): string {
  const unwrap = options.unwrap ?? ourWrapper;
  const out: string[] = [];
  const walk = (node: ParentNode, pre: boolean): void => {
    for (const child of node.childNodes as ChildNode[]) {
      if (child.nodeName === '#text') {
        const value = (child as DefaultTreeAdapterMap['textNode']).value;
        out.push(pre ? value : value.replace(/\s+/g, ' '));
      } else if ('tagName' in child) {
        if (unwrap(child)) {
          walk(child, pre);
          continue;
        }
        const attrs = COMPARED.flatMap((name) => {
          const value = attribute(child, name);
          return value === undefined ? [] : [` ${name}=${JSON.stringify(value)}`];
        });
        const block = BLOCKS.has(child.tagName);
        out.push(`${block ? '\n' : ''}<${child.tagName}${attrs.join('')}>${block ? '\n' : ''}`);
        if (child.tagName === 'pre') {
          // Code keeps its white space, but not its final line feeds, which nobody sees.
          const code: string[] = [];
          const saved = out.splice(0);
          walk(child, true);
          code.push(...out.splice(0));
          out.push(...saved, code.join('').replace(/\n+(?=(?:<\/code>)?$)/, '').replace(/\n/g, '\\n'));
        } else walk(child, pre);
        out.push(`${block ? '\n' : ''}</${child.tagName}>${block ? '\n' : ''}`);
      }
    }
  };
  walk(parseHtml(html), false);
  return out
    .join('')
    .replace(/ *\n */g, '\n')
    .replace(/\n+/g, '\n')
    .trim();
}
