import { describe, expect, it } from 'vitest';
import { seededRandom } from './testing/seeded';
import { buildLinkIndex, canonicalWikiTarget, linkLabel, normalizeLinkTarget, parseWikiLinks, type LinkSource } from './links';

describe('parseWikiLinks', () => {
  it.each([
    { text: '[[Alpha]]', target: 'Alpha', alias: undefined },
    { text: '[[ Alpha | the first ]]', target: 'Alpha', alias: 'the first' },
    { text: '[[Alpha|]]', target: 'Alpha', alias: undefined },
    { text: '[[Alpha|  ]]', target: 'Alpha', alias: undefined },
  ])('$text gives target and alias', ({ text, target, alias }) => {
    const [link, ...rest] = parseWikiLinks(text);
    expect(rest).toEqual([]);
    expect(link).toEqual({ target, ...(alias === undefined ? {} : { alias }), from: 0, to: text.length });
  });

  it.each(['[[]]', '[[   ]]', '[[Al\npha]]', '[[A[b]]', '[[A|b\nc]]', '[[A|b[c]]'])('%j is not a link', (text) => {
    expect(parseWikiLinks(text)).toEqual([]);
  });

  it('odd backslashes escape a link, even ones do not', () => {
    expect(parseWikiLinks('\\[[A]]')).toEqual([]);
    expect(parseWikiLinks('\\\\\\[[A]]')).toEqual([]);
    expect(parseWikiLinks('x\\\\[[A]]')).toEqual([{ target: 'A', from: 3, to: 8 }]);
  });

  it.each([
    ['fenced with backticks', '```\n[[Hidden]]\n```\n[[Shown]]'],
    ['fenced with tildes', '~~~md\n[[Hidden]]\n~~~ [[Shown]]'],
    ['inline code', 'see `[[Hidden]]` and [[Shown]]'],
    ['fence marks inside a line', 'a ```[[Hidden]]``` [[Shown]]'],
  ])('code is excluded (%s) and later offsets are those of the text', (_name, text) => {
    const links = parseWikiLinks(text);
    expect(links.map((link) => link.target)).toEqual(['Shown']);
    const link = links[0]!;
    expect(text.slice(link.from, link.to)).toBe('[[Shown]]');
  });

  it('an inline code span ends at the line end, an unclosed backtick hides nothing', () => {
    expect(parseWikiLinks('`open\n[[A]]`').map((link) => link.target)).toEqual(['A']);
  });

  it('labels show the alias, else the target', () => {
    expect(parseWikiLinks('[[A|b]] [[C]]').map(linkLabel)).toEqual(['b', 'C']);
  });
});

describe('targets and match keys', () => {
  it.each([
    ['alpha   BETA', 'alpha beta'],
    ['- [ ] call mum', 'call mum'],
    ['[[Alpha|x]] notes', 'alpha notes'],
    ['a | b', 'a b'],
    ['  Мама  Мыла  ', 'мама мыла'],
  ])('%j → %j', (title, key) => {
    expect(normalizeLinkTarget(title)).toBe(key);
  });

  it('the canonical target keeps case and collapses whitespace', () => {
    expect(canonicalWikiTarget('Plan   for\tMay')).toBe('Plan for May');
  });
});

const note = (id: string, title: string, text: string): LinkSource => ({ id, title, text });

describe('buildLinkIndex', () => {
  it('resolves by match key, in source order and link order', () => {
    const index = buildLinkIndex([
      note('b', 'Beta', 'to [[alpha   BETA]] and [[Gamma]]'),
      note('a', 'Alpha Beta', 'back to [[beta]]'),
      note('c', '- [ ] call mum', 'x'),
      note('d', 'D', '[[call mum]] [[Alpha Beta|alias]]'),
    ]);
    expect(index.backlinks.get('a')?.map((b) => b.noteId)).toEqual(['b', 'd']);
    expect(index.backlinks.get('b')?.map((b) => b.title)).toEqual(['Alpha Beta']);
    expect(index.backlinks.get('c')?.map((b) => b.noteId)).toEqual(['d']);
  });

  it('duplicate titles record nothing; with one left the link resolves', () => {
    const sources = [note('x', 'Dup', 'one'), note('y', 'dup', 'two'), note('z', 'Z', 'see [[DUP]]')];
    expect(buildLinkIndex(sources).backlinks.size).toBe(0);
    expect(buildLinkIndex(sources.filter((s) => s.id !== 'y')).backlinks.get('x')?.map((b) => b.noteId)).toEqual(['z']);
  });

  it('a link to its own title gives no backlink, and a duplicate elsewhere then resolves', () => {
    expect(buildLinkIndex([note('s', 'Self', '[[Self]]')]).backlinks.size).toBe(0);
    const index = buildLinkIndex([note('s', 'Self', '[[Self]]'), note('t', 'Self', '')]);
    expect(index.backlinks.get('t')?.map((b) => b.noteId)).toEqual(['s']);
  });

  it('missing and renamed titles resolve to nothing until the title exists again', () => {
    const linking = note('l', 'L', 'see [[Old]]');
    expect(buildLinkIndex([linking, note('o', 'New', '')]).backlinks.size).toBe(0);
    expect(buildLinkIndex([linking, note('o', 'New', ''), note('p', 'Old', '')]).backlinks.get('p')).toHaveLength(1);
  });

  it('contexts: near the start only a trailing ellipsis; links inside shown by label', () => {
    const text = 'Start [[Target]] then [[Other|the other]] ' + 'word '.repeat(40);
    const [backlink] = buildLinkIndex([note('t', 'Target', ''), note('s', 'S', text)]).backlinks.get('t')!;
    expect(backlink!.context.startsWith('Start Target then the other word')).toBe(true);
    expect(backlink!.context.endsWith('…')).toBe(true);
  });

  it('contexts: 60 characters either side, whitespace collapsed, ellipses on both cut ends', () => {
    const text = 'a'.repeat(100) + '\n\n  [[T]]  \n' + 'b'.repeat(100);
    const context = buildLinkIndex([note('t', 'T', ''), note('s', 'S', text)]).backlinks.get('t')![0]!.context;
    expect(context).toBe('…' + 'a'.repeat(56) + ' T ' + 'b'.repeat(57) + '…');
  });

  it('a whole short text has no ellipsis', () => {
    const context = buildLinkIndex([note('t', 'T', ''), note('s', 'S', 'see [[T]] now')]).backlinks.get('t')![0]!.context;
    expect(context).toBe('see T now');
  });
});

describe('LinkIndexCache equals a rebuild from scratch', () => {
  it('takes links handed over for the very text it indexes, and parses any other text itself', async () => {
    const { LinkIndexCache } = await import('./links');
    const text = 'see [[T]] and `[[T]]` and [[U|you]]';
    const targets = [note('t', 'T', ''), note('u', 'U', '')];
    const cache = new LinkIndexCache();
    // Handed over for this text: used as given (here only the first link), so the text is not parsed.
    cache.prime('s', text, parseWikiLinks(text).slice(0, 1));
    expect([...cache.build([note('s', 'S', text), ...targets]).backlinks.keys()]).toEqual(['t']);
    // Handed over for another text than the one indexed: ignored.
    const edited = text + ' [[T]]';
    cache.prime('s', text + ' stale', []);
    const sources = [note('s', 'S', edited), ...targets];
    expect(cache.build(sources)).toEqual(buildLinkIndex(sources));
  });

  it('each link keeps its own context, also when a target appears again or only later', async () => {
    const { LinkIndexCache } = await import('./links');
    const far = ' filler'.repeat(30);
    const texts = [
      `first [[T]] here${far} second [[t]] there${far} [[Nowhere]] end`,
      `edited [[T]] here${far} [[Nowhere]] again${far} third [[ t ]] last`,
    ];
    const cache = new LinkIndexCache();
    let sources = [note('s', 'S', texts[0]!), note('x', 'X', '')];
    expect(cache.build(sources)).toEqual(buildLinkIndex(sources));
    // A title that appears makes the links to it resolve, with the contexts of the current text.
    for (const text of texts) {
      sources = [note('s', 'S', text), note('x', 'X', ''), note('t', 'T', '')];
      const built = cache.build(sources);
      expect(built).toEqual(buildLinkIndex(sources));
      expect(built.backlinks.get('t')!.map((b) => b.context)).toEqual(buildLinkIndex(sources).backlinks.get('t')!.map((b) => b.context));
    }
    expect(cache.build(sources).backlinks.get('t')!.map((b) => b.context.includes('third'))).toEqual([false, true]);
  });

  it.each([3, 11, 99])('seed %i: random edits, renames, removals and reorders', async (seed) => {
    const { LinkIndexCache } = await import('./links');
    const random = seededRandom(seed);
    const titles = ['Alpha', 'alpha', 'Beta', 'Гамма', '- [ ] Call', 'Delta  Echo', ''];
    const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)]!;
    const textOf = () =>
      Array.from({ length: 1 + Math.floor(random() * 6) }, () => pick(['[[alpha]]', '[[Beta|b]]', '`[[Beta]]`', '[[гамма]]', '[[call]]', '[[delta echo]]', 'word', '\n'])).join(' ');
    let sources: LinkSource[] = Array.from({ length: 12 }, (_, i) => note(`n${i}`, pick(titles), textOf()));
    const cache = new LinkIndexCache();
    for (let step = 0; step < 80; step++) {
      const i = Math.floor(random() * sources.length);
      const roll = random();
      if (roll < 0.3) sources = sources.map((s, j) => (j === i ? { ...s, text: textOf() } : s));
      else if (roll < 0.5) sources = sources.map((s, j) => (j % 3 === i % 3 ? { ...s, text: textOf() } : s));
      else if (roll < 0.7) sources = sources.map((s, j) => (j === i ? { ...s, title: pick(titles) } : s));
      else if (roll < 0.8) sources = sources.filter((_s, j) => j !== i);
      else if (roll < 0.9) sources = [...sources, note(`m${step}`, pick(titles), textOf())];
      else sources = [...sources].reverse();
      expect(cache.build(sources)).toEqual(buildLinkIndex(sources));
      if (step % 10 === 0) sources[0] = { ...sources[0]!, text: sources[0]!.text + ' [[alpha]]' };
    }
  });
});
