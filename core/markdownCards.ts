// Cards in a deck's reading view: the lines of a rendered paragraph drawn as question and answer,
// gaps marked, by the same line rules as the card parser.
const CLOZE = /\{\{([^{}\n]+)\}\}/g;
const CLOZE_ONE = /\{\{[^{}\n]+\}\}/;
const TAG = /<[^>]*>/g;

/**
 * The card rules read text only, never markup: every tag is masked by characters that are no card
 * syntax, and the real HTML is cut at the places found in the masked copy. Sound because this
 * renderer's own output has a "<" only where a tag begins and a ">" only where it ends (text and
 * attribute values escape both), so no address or title can break out of its attribute.
 */
function maskTags(html: string): string {
  return html.replace(TAG, (tag) => '\u0000'.repeat(tag.length));
}

function cardParagraph(question: string, answer: string): string {
  return `<p class="md-card" dir="auto"><span class="md-card-q">${question}</span><span class="md-card-a">${answer}</span></p>\n`;
}

/** In a deck, the lines of one paragraph may be several cards written one after another. */
export function renderCardParagraph(rendered: string): string {
  const masked = maskTags(rendered);
  let out = '';
  let pending: string[] = [];
  let split = -1;
  const flush = (): void => {
    if (pending.length === 0) return;
    if (split >= 1) out += cardParagraph(pending.slice(0, split).join('\n'), pending.slice(split).join('\n'));
    else out += `<p dir="auto">${pending.join('\n')}</p>\n`;
    pending = [];
    split = -1;
  };
  let start = 0;
  while (start <= masked.length) {
    const feed = masked.indexOf('\n', start);
    const end = feed < 0 ? masked.length : feed;
    const line = rendered.slice(start, end);
    const mask = masked.slice(start, end);
    start = end + 1;
    const separator = mask.indexOf(' :: ');
    if (separator > 0) {
      flush();
      out += cardParagraph(line.slice(0, separator), line.slice(separator + 4));
      continue;
    }
    if (mask.includes('{{') && CLOZE_ONE.test(mask)) {
      flush();
      let marked = '';
      let position = 0;
      for (const gap of mask.matchAll(CLOZE)) {
        const at = gap.index;
        marked += `${line.slice(position, at)}<mark class="md-cloze">${line.slice(at + 2, at + gap[0].length - 2)}</mark>`;
        position = at + gap[0].length;
      }
      out += `<p class="md-card md-card-cloze" dir="auto">${marked}${line.slice(position)}</p>\n`;
      continue;
    }
    if (mask.trim() === '?' && pending.length > 0 && split < 0) {
      split = pending.length;
      continue;
    }
    pending.push(line);
  }
  flush();
  return out;
}

