// The text rules of Markdown that the parse tree leaves to the renderer: backslash escapes and
// character references, link labels, and addresses made safe to write into an attribute.
import { decodeHTMLStrict } from 'entities/decode';

const REFERENCE = /^&(?:#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});$/;
const ESCAPES_AND_REFERENCES = /\\([!-/:-@[-`{-~])|&(?:#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});/g;

/** One character reference ("&ouml;", "&#123;"): what it stands for, or its own text when it is none. */
export function decodeReference(reference: string): string {
  return REFERENCE.test(reference) ? decodeHTMLStrict(reference) : reference;
}

/** Backslash escapes and character references of an address, title or info string, decoded. */
export function decodeMarkdownText(text: string): string {
  if (!text.includes('\\') && !text.includes('&')) return text;
  return text.replace(ESCAPES_AND_REFERENCES, (whole, escaped: string | undefined) => escaped ?? decodeHTMLStrict(whole));
}

/** Link labels match without regard to case and runs of white space. */
export function normalizeLabel(label: string): string {
  return label.trim().replace(/\s+/g, ' ').toLowerCase().toUpperCase();
}

const KEPT = /[A-Za-z0-9;/?:@&=+$,\-_.!~*'()#]/;

/**
 * An address with every character outside the URI set percent-encoded (an existing "%XX" kept), as
 * Markdown tools write it: a backslash or a space in a note's address stays that character instead
 * of being read by the browser as something else.
 */
export function encodeAddress(address: string): string {
  let out = '';
  for (let i = 0; i < address.length; i++) {
    const char = address[i]!;
    if (KEPT.test(char)) out += char;
    else if (char === '%' && /^[0-9a-fA-F]{2}$/.test(address.slice(i + 1, i + 3))) out += char;
    else {
      const code = address.charCodeAt(i);
      const pair = code >= 0xd800 && code <= 0xdbff && i + 1 < address.length ? address.slice(i, i + 2) : char;
      try {
        out += encodeURIComponent(pair);
        i += pair.length - 1;
      } catch {
        out += '%EF%BF%BD'; // a lone surrogate
      }
    }
  }
  return out;
}
