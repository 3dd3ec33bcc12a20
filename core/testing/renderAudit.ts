// What rendered HTML may contain, checked the way a browser reads it (a real HTML parser), not
// by patterns over the text.
import { safeUrl } from '../safeUrl';
import { attribute, elements, parseHtml } from './htmlShape';

export const ALLOWED_ELEMENTS: ReadonlySet<string> = new Set([
  'p', 'a', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'pre', 'code', 'hr', 'br', 'em', 'strong', 'del',
  'img', 'button', 'input', 'div', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'mark', 'nav', 'article',
]);
export const ALLOWED_ATTRIBUTES: ReadonlySet<string> = new Set([
  'class', 'role', 'tabindex', 'data-wiki-target', 'href', 'rel', 'target', 'id', 'data-h', 'dir', 'type', 'data-task-line', 'aria-label',
  'checked', 'data-image-src', 'data-image-alt', 'src', 'alt', 'title',
]);
const LINK_PROTOCOLS: ReadonlySet<string> = new Set(['http:', 'https:', 'mailto:', 'tel:', 'zotero:']);
// The page the fragment is shown in: an address that resolves to another host leaves the device.
const PAGE = 'https://zeku.invalid/note/';

function resolved(address: string): URL | null {
  try {
    return new URL(address, PAGE);
  } catch {
    return null;
  }
}

/** The faults found in one rendered fragment (empty when it is sound). */
export function auditRenderedHtml(html: string, imagesAskedFirst: boolean): string[] {
  const faults: string[] = [];
  for (const element of elements(parseHtml(html))) {
    const tag = element.tagName;
    if (!ALLOWED_ELEMENTS.has(tag)) faults.push(`element <${tag}>`);
    for (const { name, value } of element.attrs) {
      if (/^on/i.test(name)) faults.push(`event handler ${name} on <${tag}>`);
      else if (!ALLOWED_ATTRIBUTES.has(name)) faults.push(`attribute ${name} on <${tag}>`);
      if (name === 'href') {
        if (safeUrl(value, false) !== value) faults.push(`href ${JSON.stringify(value)} refused by safeUrl`);
        const url = resolved(value);
        if (url && !LINK_PROTOCOLS.has(url.protocol)) faults.push(`href ${JSON.stringify(value)} resolves to ${url.protocol}`);
      }
      if (name === 'src' || name === 'data-image-src') {
        if (safeUrl(value, true) !== value) faults.push(`${name} ${JSON.stringify(value)} refused by safeUrl`);
        const url = resolved(value);
        if (url && url.protocol !== 'data:' && url.protocol !== 'http:' && url.protocol !== 'https:') faults.push(`${name} resolves to ${url.protocol}`);
      }
    }
    if (tag === 'img' && imagesAskedFirst) {
      const url = resolved(attribute(element, 'src') ?? '');
      if (url && url.protocol !== 'data:' && url.host !== new URL(PAGE).host) faults.push(`image from ${url.host} loads without asking`);
    }
    if (tag === 'input' && attribute(element, 'type') !== 'checkbox') faults.push('an input that is not a checkbox');
    if (tag === 'button' && attribute(element, 'type') !== 'button') faults.push('a button that could submit');
  }
  return faults;
}
