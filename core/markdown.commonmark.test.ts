// The renderer against the standard CommonMark examples, compared by element structure and text:
// our own attributes and wrappers are set aside, and examples with raw HTML, which notes show as
// text on purpose, are counted apart. Every example that still differs is listed below with the
// reason it differs on purpose.
import { createRequire } from 'node:module';
import { parseFragment, serialize, type DefaultTreeAdapterMap } from 'parse5';
import { describe, expect, it } from 'vitest';
import { renderMarkdownHtml } from './markdown';
import { parseMarkdown } from './markdownDialect';
import { safeUrl } from './safeUrl';
import { attribute, htmlShape } from './testing/htmlShape';
import { auditRenderedHtml } from './testing/renderAudit';

interface Example {
  markdown: string;
  html: string;
  section: string;
  number: number;
}

const require = createRequire(import.meta.url);
// The 652 examples of CommonMark 0.31.2, copied as they are (markdown, html, section, number).
// They are © John MacFarlane, released under the Creative Commons CC BY-SA 4.0 licence.
// The examples write a tab as "→".
const EXAMPLES: Example[] = (require('./testing/commonmarkExamples.json') as Example[]).map((example) => ({
  ...example,
  markdown: example.markdown.replace(/→/g, '\t'),
  html: example.html.replace(/→/g, '\t'),
}));

const RAW_HTML = new Set(['HTMLBlock', 'HTMLTag', 'Comment', 'ProcessingInstruction', 'CommentBlock', 'ProcessingInstructionBlock']);

function hasRawHtml(markdown: string): boolean {
  let found = false;
  parseMarkdown(markdown).iterate({
    enter: (node) => {
      if (RAW_HTML.has(node.name)) found = true;
      return !found;
    },
  });
  return found;
}

type Node = DefaultTreeAdapterMap['childNode'];
type Parent = DefaultTreeAdapterMap['parentNode'];

/**
 * The reference output with our address rules applied: a link whose address `safeUrl` refuses
 * is its label (or its address when the label is empty), a refused image is its alternative text,
 * and a link with an empty label shows its address.
 */
function withOurAddressRules(html: string): string {
  const fragment = parseFragment(html);
  const textNode = (value: string, parentNode: Parent): Node => ({ nodeName: '#text', value, parentNode }) as Node;
  const visit = (parent: Parent): void => {
    const children: Node[] = [];
    for (const child of parent.childNodes as Node[]) {
      if (!('tagName' in child)) {
        children.push(child);
        continue;
      }
      visit(child);
      const href = child.tagName === 'a' ? attribute(child, 'href') : undefined;
      const src = child.tagName === 'img' ? attribute(child, 'src') : undefined;
      if (href !== undefined && safeUrl(href, false) === null) {
        children.push(...(child.childNodes.length > 0 ? child.childNodes : [textNode(href, parent)]));
      } else if (src !== undefined && safeUrl(src, true) === null) {
        children.push(textNode(attribute(child, 'alt') ?? '', parent));
      } else {
        if (href !== undefined && child.childNodes.length === 0) child.childNodes.push(textNode(href, child));
        children.push(child);
      }
    }
    parent.childNodes = children;
  };
  visit(fragment);
  return serialize(fragment);
}

/** Examples that differ even under our address rules, and why that is on purpose or out of reach. */
const DIFFERENCES: Readonly<Record<number, string>> = {
  548: '"[[…]]" is a wiki link in a note, not a bracketed reference',
  559: '"[[…]]" is a wiki link in a note, not a bracketed reference',
  590: '"[[…]]" is a wiki link in a note, not a bracketed reference',
  602: 'GitHub-flavoured Markdown: a bare web address is a link, also inside angle brackets that do not form an autolink',
  608: 'GitHub-flavoured Markdown: a bare web address is a link, also inside angle brackets that do not form an autolink',
  611: 'GitHub-flavoured Markdown: a bare web address is a link',
  612: 'GitHub-flavoured Markdown: a bare e-mail address is a mailto: link',
};

/** Examples that differ only by our address rules (checked below to pass once those are applied). */
const ADDRESS_RULES: Readonly<Record<number, string>> = {
  200: 'an empty address is refused',
  484: 'a link with an empty label shows its address',
  485: 'an empty address is refused',
  486: 'an empty address is refused',
  487: 'an empty address is refused',
  500: 'the decoded address "foo):" has a colon before any "/": a disguised scheme',
  567: 'an empty address is refused',
  596: 'irc: is not an allowed scheme',
  598: 'a+b+c: is not an allowed scheme',
  599: 'made-up-scheme: is not an allowed scheme',
  601: 'localhost: is not an allowed scheme',
};

const rendered = (example: Example): string => htmlShape(renderMarkdownHtml(example.markdown, { externalImages: 'load' }));
const plain = EXAMPLES.filter((example) => !hasRawHtml(example.markdown));

describe('CommonMark examples', () => {
  it.each(plain.map((example) => [example.number, example.section, example] as const))('example %i (%s)', (number, _section, example) => {
    const ours = rendered(example);
    const reference = htmlShape(example.html);
    if (DIFFERENCES[number]) {
      // A listed difference that went away must leave the list.
      expect(ours, DIFFERENCES[number]).not.toBe(reference);
    } else if (ADDRESS_RULES[number]) {
      expect(ours, ADDRESS_RULES[number]).not.toBe(reference);
      expect(ours).toBe(htmlShape(withOurAddressRules(example.html)));
    } else {
      expect(ours).toBe(reference);
    }
  });

  it('at least 98% of the examples without raw HTML pass under our address rules', () => {
    const strict = plain.filter((example) => rendered(example) === htmlShape(example.html)).length;
    const ruled = plain.filter((example) => rendered(example) === htmlShape(withOurAddressRules(example.html))).length;
    const share = (n: number) => `${n}/${plain.length} = ${((100 * n) / plain.length).toFixed(1)}%`;
    console.log(`CommonMark examples without raw HTML: ${share(strict)} as written, ${share(ruled)} under our address rules; ${EXAMPLES.length - plain.length} with raw HTML set apart`);
    expect(ruled / plain.length).toBeGreaterThanOrEqual(0.98);
  });

  it('examples with raw HTML never pass any of it through', () => {
    for (const example of EXAMPLES.filter((candidate) => !plain.includes(candidate))) {
      expect(auditRenderedHtml(renderMarkdownHtml(example.markdown), false), example.markdown).toEqual([]);
    }
  });
});

// Blank lines and lazy continuation lines inside nested containers, with the HTML the CommonMark
// reference gives for each. A blank line there is written with the quote marks of its containers,
// and those marks are not content: missing that runs a person's paragraphs together.
const NESTED: readonly (readonly [string, string])[] = [
  ['> 1. a\n>\n>    b', '<blockquote><ol><li><p>a</p><p>b</p></li></ol></blockquote>'],
  ['   > > 1.  one\n>>\n>>     two', '<blockquote><blockquote><ol><li><p>one</p><p>two</p></li></ol></blockquote></blockquote>'],
  ['> - a\n>\n>   b', '<blockquote><ul><li><p>a</p><p>b</p></li></ul></blockquote>'],
  ['> - a\n>\n> - b', '<blockquote><ul><li><p>a</p></li><li><p>b</p></li></ul></blockquote>'],
  ['> 1. a\n>\n>    b\n> 2. c', '<blockquote><ol><li><p>a</p><p>b</p></li><li><p>c</p></li></ol></blockquote>'],
  ['> - a\n>   - b\n>\n>     c', '<blockquote><ul><li>a<ul><li><p>b</p><p>c</p></li></ul></li></ul></blockquote>'],
  ['> - > - a\n>   >\n>   >   b', '<blockquote><ul><li><blockquote><ul><li><p>a</p><p>b</p></li></ul></blockquote></li></ul></blockquote>'],
  ['> - a\n> - b\n>\n> c', '<blockquote><ul><li>a</li><li>b</li></ul><p>c</p></blockquote>'],
  ['- a\n  > b\n  >\n  > c', '<ul><li>a<blockquote><p>b</p><p>c</p></blockquote></li></ul>'],
  ['- > a\n  >\n  > b', '<ul><li><blockquote><p>a</p><p>b</p></blockquote></li></ul>'],
  ['1. > a\n   >\n   > b\n2. c', '<ol><li><blockquote><p>a</p><p>b</p></blockquote></li><li>c</li></ol>'],
  ['- a\n\n  > b\n  >\n  > c', '<ul><li><p>a</p><blockquote><p>b</p><p>c</p></blockquote></li></ul>'],
  ['- a\n  - b\n\n    c\n- d', '<ul><li>a<ul><li><p>b</p><p>c</p></li></ul></li><li>d</li></ul>'],
  ['> - a\n> b', '<blockquote><ul><li>a\nb</li></ul></blockquote>'],
  ['> - a\nb', '<blockquote><ul><li>a\nb</li></ul></blockquote>'],
  ['- > a\nb', '<ul><li><blockquote><p>a\nb</p></blockquote></li></ul>'],
  ['> > - a\n> b', '<blockquote><blockquote><ul><li>a\nb</li></ul></blockquote></blockquote>'],
  ['1. a\n\n   > b\n   c', '<ol><li><p>a</p><blockquote><p>b\nc</p></blockquote></li></ol>'],
  ['> - a\n>\nb', '<blockquote><ul><li>a</li></ul></blockquote><p>b</p>'],
  // A line of only quote marks that continues a quote is not a blank line of the list.
  ['- > a\n  >\n- b', '<ul><li><blockquote><p>a</p></blockquote></li><li>b</li></ul>'],
  ['1. > a\n   >\n   b', '<ol><li><blockquote><p>a</p></blockquote>b</li></ol>'],
  ['> - a\n>   >\n> - b', '<blockquote><ul><li>a<blockquote></blockquote></li><li>b</li></ul></blockquote>'],
  ['> - a\n- b', '<blockquote><ul><li>a</li></ul></blockquote><ul><li>b</li></ul>'],
];

describe('blank and lazy lines inside nested containers', () => {
  it.each(NESTED)('%j', (markdown, html) => {
    expect(htmlShape(renderMarkdownHtml(markdown))).toBe(htmlShape(html));
  });
});
