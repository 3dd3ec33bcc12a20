// User markup must never become an executable address.
const CONTROL = /[\u0000-\u001f\u007f]/;
const SCHEME = /^([a-zA-Z][a-zA-Z0-9+.-]*):/;
const RASTER_DATA = /^data:image\/(?:png|jpg|jpeg|gif|webp);base64,/i;
const LINK_SCHEMES: ReadonlySet<string> = new Set(['http', 'https', 'mailto', 'tel', 'zotero']);
const IMAGE_SCHEMES: ReadonlySet<string> = new Set(['http', 'https']);
const NAMED: Readonly<Record<string, string>> = {
  colon: ':', tab: '\t', newline: '\n', amp: '&', sol: '/', quest: '?', num: '#', period: '.', lpar: '(', rpar: ')', nbsp: '\u00a0', quot: '"', apos: "'", lt: '<', gt: '>',
};

/** Character references decoded the way a lenient reader would (the semicolon of numeric ones optional). */
function decodeReferences(address: string): string {
  return address.replace(/&(?:#[xX]([0-9a-fA-F]+);?|#(\d+);?|([a-zA-Z]+);)/g, (whole, hex?: string, dec?: string, name?: string) => {
    if (name !== undefined) return NAMED[name.toLowerCase()] ?? whole;
    const code = hex !== undefined ? parseInt(hex, 16) : parseInt(dec ?? '', 10);
    return Number.isFinite(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function allowed(address: string, image: boolean): boolean {
  const trimmed = address.trim();
  if (trimmed === '' || CONTROL.test(trimmed)) return false;
  const scheme = SCHEME.exec(trimmed);
  if (!scheme) {
    const colon = trimmed.indexOf(':');
    if (colon < 0) return true;
    const boundary = trimmed.search(/[/?#]/);
    // A colon before any path, query or fragment is a scheme in disguise.
    return boundary >= 0 && boundary < colon;
  }
  const name = (scheme[1] ?? '').toLowerCase();
  if (image) return IMAGE_SCHEMES.has(name) || RASTER_DATA.test(trimmed);
  return LINK_SCHEMES.has(name);
}

/** The address, or null when it is not allowed as a link (or, with `image`, as an image source). */
export function safeUrl(address: string, image = false): string | null {
  if (!allowed(address, image)) return null;
  // A disguise by character references is judged by what it would decode to.
  if (address.includes('&') && !allowed(decodeReferences(address), image)) return null;
  return address.trim();
}

/** The page of a reference manager's PDF link (zotero://open-pdf/…?page=18), or null. */
export function zoteroPage(address: string): string | null {
  if (!/^zotero:\/\/open-pdf\//i.test(address)) return null;
  const page = /[?&]page=(\d+)/.exec(address);
  return page ? (page[1] ?? null) : null;
}
