import { describe, expect, it } from 'vitest';
import { seededRandom } from './testing/seeded';
import { renderMarkdownHtml, renderOutlineHtml, safeUrl, zoteroPage } from './markdown';
import { parseHeadings } from './outline';
import { attribute, elements, parseHtml } from './testing/htmlShape';
import { auditRenderedHtml } from './testing/renderAudit';

describe('safeUrl refuses javascript: in every disguise', () => {
  it.each([
    'javascript:alert(1)',
    'JavaScript:alert(1)',
    'JAVASCRIPT:alert(1)',
    '  javascript:alert(1)  ',
    '\tjavascript:alert(1)',
    'java\tscript:alert(1)',
    'java\nscript:alert(1)',
    'java\rscript:alert(1)',
    'java\u0000script:alert(1)',
    'javascript\u007f:alert(1)',
    'java script:alert(1)',
    'java\u00a0script:alert(1)',
    '\u200bjavascript:alert(1)',
    'javascript&#58;alert(1)',
    'javascript&#x3A;alert(1)',
    'javascript&colon;alert(1)',
    '&#106;avascript:alert(1)',
    '&#x6A;avascript:alert(1)',
    '&#0000106avascript:alert(1)',
    'jav&#x09;ascript:alert(1)',
    'jav&Tab;ascript:alert(1)',
    'vbscript:msgbox(1)',
    'data:text/html;base64,PHNjcmlwdD4=',
    'file:///etc/passwd',
    '1:2',
    'x:y/z',
  ])('link %j is refused', (address) => {
    expect(safeUrl(address, false)).toBeNull();
  });

  it.each([
    ['http://a.org', 'http://a.org'],
    ['HTTPS://A.org/x?y#z', 'HTTPS://A.org/x?y#z'],
    ['mailto:me@a.org', 'mailto:me@a.org'],
    ['tel:+7700', 'tel:+7700'],
    ['zotero://open-pdf/library/items/K?page=18', 'zotero://open-pdf/library/items/K?page=18'],
    ['notes/a.md', 'notes/a.md'],
    ['#h-2', '#h-2'],
    ['a/b:c', 'a/b:c'],
    ['?q=a:b', '?q=a:b'],
    [' page.html ', 'page.html'],
    ['a?x=1&amp;y=2', 'a?x=1&amp;y=2'],
  ])('link %j is allowed as %j', (address, result) => {
    expect(safeUrl(address, false)).toBe(result);
  });

  it.each([
    ['https://e.com/a.png', true],
    ['data:image/png;base64,AAAA', true],
    ['DATA:IMAGE/JPEG;BASE64,AAAA', true],
    ['data:image/webp;base64,AA', true],
    ['data:image/svg+xml;base64,AA', false],
    ['data:text/html;base64,AA', false],
    ['mailto:a@b', false],
    ['javascript:alert(1)', false],
    ['img/a.png', true],
  ])('image %j allowed: %s', (address, ok) => {
    expect(safeUrl(address, true) !== null).toBe(ok);
  });

  it.each([
    ['zotero://open-pdf/library/items/K?page=18', '18'],
    ['ZOTERO://OPEN-PDF/x?a=1&page=7&page=9', '7'],
    ['zotero://select/items/K?page=18', null],
    ['https://a.org/?page=2', null],
  ])('zoteroPage(%j) = %j', (address, page) => {
    expect(zoteroPage(address)).toBe(page);
  });
});

describe('rendering', () => {
  it.each([
    ['empty source', '', '<p class="md-empty"></p>'],
    ['whitespace only', '  \n\n ', '<p class="md-empty"></p>'],
    ['paragraph with emphasis', 'a *b* **c** ~~d~~', '<p dir="auto">a <em>b</em> <strong>c</strong> <del>d</del></p>'],
    ['escape and entity', '\\*x\\* &amp; &lt;', '<p dir="auto">*x* &amp; &lt;</p>'],
    ['inline html is text', 'a <script>alert(1)</script>', '<p dir="auto">a &lt;script&gt;alert(1)&lt;/script&gt;</p>'],
    ['inline code', 'a `x < y` b', '<p dir="auto">a <code>x &lt; y</code> b</p>'],
    ['fenced SQL', '```SQL extra\nselect 1 < 2;\n```', '<pre><code class="language-sql">select 1 &lt; 2;</code></pre>'],
    ['tilde fence without info', '~~~\n<b>\n~~~', '<pre><code>&lt;b&gt;</code></pre>'],
    ['indented code', '    a\n    \tb', '<pre><code>a\n\tb</code></pre>'],
    ['rule and hard break', 'a  \nb\n\n---', '<p dir="auto">a<br/>\nb</p>\n\n\n<hr/>'],
    ['unsafe link shows its label', '[x](javascript:alert(1))', '<p dir="auto">x</p>'],
    ['colon without scheme refused', '[x](1:2)', '<p dir="auto">x</p>'],
    ['relative link allowed', '[x](notes/a.md)', '<p dir="auto"><a href="notes/a.md" target="_blank" rel="noopener noreferrer">x</a></p>'],
    ['empty label shows the address', '[](http://a.org)', '<p dir="auto"><a href="http://a.org" target="_blank" rel="noopener noreferrer">http://a.org</a></p>'],
    ['angle-bracket address inside a link', '[x](<http://a.org/b c>)', '<p dir="auto"><a href="http://a.org/b%20c" target="_blank" rel="noopener noreferrer">x</a></p>'],
    ['bare address', 'see http://a.org now', '<p dir="auto">see <a href="http://a.org" target="_blank" rel="noopener noreferrer">http://a.org</a> now</p>'],
    ['bare www address is absolute', 'see www.a.org', '<p dir="auto">see <a href="https://www.a.org" target="_blank" rel="noopener noreferrer">www.a.org</a></p>'],
    ['angle autolink', '<https://a.org>', '<p dir="auto"><a href="https://a.org" target="_blank" rel="noopener noreferrer">https://a.org</a></p>'],
    [
      'zotero page mark',
      '[Smith](zotero://open-pdf/library/items/K?page=18)',
      '<p dir="auto"><a href="zotero://open-pdf/library/items/K?page=18" target="_blank" rel="noopener noreferrer">Smith</a> <span class="md-page">p. 18</span></p>',
    ],
    ['zotero label with the page', '[p 18](zotero://open-pdf/x?page=18)', '<p dir="auto"><a href="zotero://open-pdf/x?page=18" target="_blank" rel="noopener noreferrer">p 18</a></p>'],
    ['svg data image is its alt text', '![pic](data:image/svg+xml;base64,AA)', '<p dir="auto">pic</p>'],
    ['png data image loads in ask mode', '![pic](data:image/png;base64,AA)', '<p dir="auto"><img src="data:image/png;base64,AA" alt="pic"/></p>'],
    ['heading ids', '# A\n## B ##\nSetext\n===\n### C', '<h1 id="h-0" data-h="0" dir="auto">A</h1>\n\n<h2 id="h-1" data-h="1" dir="auto">B</h2>\n\n<h1 id="h-2" data-h="2" dir="auto">Setext</h1>\n\n<h3 id="h-3" data-h="3" dir="auto">C</h3>'],
    ['table', '| a | b |\n|---|---|\n| 1 | *2* |', '<div class="md-table-wrap"><table><thead><tr><th dir="auto">a</th><th dir="auto">b</th></tr></thead><tbody><tr><td dir="auto">1</td><td dir="auto"><em>2</em></td></tr></tbody></table></div>'],
  ])('%s', (_name, source, html) => {
    expect(renderMarkdownHtml(source, { externalImages: 'ask' })).toBe(html);
  });

  it('an image on the web is deferred in ask mode and loads otherwise', () => {
    const ask = renderMarkdownHtml('![a "b"](https://e.com/x.png)', { externalImages: 'ask' });
    expect(ask).toBe('<p dir="auto"><button type="button" class="deferred-image" data-image-src="https://e.com/x.png" data-image-alt="a &quot;b&quot;">a "b"</button></p>');
    expect(ask).not.toMatch(/\ssrc=/);
    expect(renderMarkdownHtml('![a](HTTPS://e.com/x.png)', { externalImages: 'load' })).toBe('<p dir="auto"><img src="HTTPS://e.com/x.png" alt="a"/></p>');
  });

  it('task markers carry their line, state and the label their caller gives', () => {
    const html = renderMarkdownHtml('intro\n\n- [ ] a\n  - [X] b', { taskLabels: { markDone: 'Do "it"', markNotDone: 'Undo' } });
    expect(html).toContain('<input class="md-task-checkbox" type="checkbox" data-task-line="2" aria-label="Do &quot;it&quot;"/>');
    expect(html).toContain('<input class="md-task-checkbox" type="checkbox" data-task-line="3" aria-label="Undo" checked/>');
    expect(renderMarkdownHtml('- [x] b')).toContain('<input class="md-task-checkbox" type="checkbox" data-task-line="0" checked/>');
  });

  describe('wiki links', () => {
    it('inside the application they carry their target and no brackets', () => {
      expect(renderMarkdownHtml('see [[Alpha|the *first*]] and [[B&C]]')).toBe(
        '<p dir="auto">see <a class="wiki-link" role="link" tabindex="0" data-wiki-target="Alpha">the *first*</a> and <a class="wiki-link" role="link" tabindex="0" data-wiki-target="B&amp;C">B&amp;C</a></p>',
      );
    });
    it('published: an address or plain text', () => {
      const wikiHref = (target: string) => (target === 'Pub' ? '/p/pub' : null);
      expect(renderMarkdownHtml('[[Pub]] [[Hidden|h]]', { wikiHref })).toBe(
        '<p dir="auto"><a class="wiki-link" href="/p/pub" rel="noopener noreferrer">Pub</a> <span class="wiki-link-plain">h</span></p>',
      );
    });
    it('links in code stay text', () => {
      expect(renderMarkdownHtml('`[[A]]`')).toBe('<p dir="auto"><code>[[A]]</code></p>');
    });
    it('a link inside an address stays its own text there', () => {
      const html = renderMarkdownHtml('[x](http://a.org/[[B]])');
      expect(html).not.toMatch(/href="[^"]*</);
    });
  });

  describe('decks', () => {
    it('cards are drawn and progress tails hidden only in a deck', () => {
      const source = 'Capital of France :: Paris // 260920 4 2\nWater is {{H2O}}\nWhy?\n?\nBecause';
      expect(renderMarkdownHtml(source, { cards: true })).toBe(
        '<p class="md-card" dir="auto"><span class="md-card-q">Capital of France</span><span class="md-card-a">Paris</span></p>\n' +
          '<p class="md-card md-card-cloze" dir="auto">Water is <mark class="md-cloze">H2O</mark></p>\n' +
          '<p class="md-card" dir="auto"><span class="md-card-q">Why?</span><span class="md-card-a">Because</span></p>',
      );
      expect(renderMarkdownHtml('Tail // 260920 4 2')).toBe('<p dir="auto">Tail // 260920 4 2</p>');
      expect(renderMarkdownHtml('Five // 26092 4 2', { cards: true })).toBe('<p dir="auto">Five // 26092 4 2</p>');
    });
    it('lines that are no card stay a paragraph', () => {
      expect(renderMarkdownHtml('plain\nstd::vector', { cards: true })).toBe('<p dir="auto">plain\nstd::vector</p>');
    });
  });
});

describe('hostile notes that once broke out', () => {
  const parsed = (source: string, options = {}) => [...elements(parseHtml(renderMarkdownHtml(source, options)))];
  it.each([
    ['a wiki link as a link address', '[x]([[a:b]])'],
    ['a wiki link as an image address', '![x]([[a:b]])'],
    ['a wiki link in an autolink', '<http://a.org/[[a|"b]]>'],
  ])('%s: the address written is the address checked', (_name, source) => {
    for (const element of parsed(source, { externalImages: 'load' })) {
      for (const name of ['href', 'src']) {
        const value = attribute(element, name);
        if (value !== undefined) expect(safeUrl(value, name === 'src'), value).toBe(value);
      }
    }
    expect(renderMarkdownHtml('[x]([[a:b]])')).toBe('<p dir="auto">x</p>');
  });

  it.each([
    ['the old token shape', '\ue0000\ue001 and [[B]]'],
    ['a lone marker', 'x\ue000y [[B]] \ue000'],
    ['markers in a heading', '# \ue0000\ue001 [[B]]'],
  ])('typed placeholder characters stay text: %s', (_name, source) => {
    const html = renderMarkdownHtml(source);
    const links = parsed(source).filter((element) => attribute(element, 'class') === 'wiki-link');
    expect(links.map((link) => attribute(link, 'data-wiki-target'))).toEqual(['B']);
    expect(html).toContain('\ue000');
    expect(parseHeadings(source).map((heading) => heading.text)).toEqual(source.startsWith('#') ? ['\ue0000\ue001 [[B]]'] : []);
  });

  it.each([
    ['a separator in an address', '[a](</p :: q>)', 'a', 'href', '/p%20::%20q'],
    ['a gap in an address', '[a](/{{q}})', 'a', 'href', '/%7B%7Bq%7D%7D'],
    ['a separator in a title', '[a](/p "x :: y")', 'a', 'title', 'x :: y'],
    ['a separator in image text', '![x :: y](/i.png)', 'img', 'alt', 'x :: y'],
    ['a gap in image text', '![{{x}}](/i.png)', 'img', 'alt', '{{x}}'],
  ])('card rules never reach inside markup: %s', (_name, source, tag, name, value) => {
    const found = parsed(source, { cards: true }).filter((element) => element.tagName === tag);
    expect(found.map((element) => attribute(element, name))).toEqual([value]);
    expect(parsed(source, { cards: true }).map((element) => element.tagName)).toEqual(['p', tag]);
  });

  it('card rules still read text around markup', () => {
    expect(renderMarkdownHtml('*Q* :: [A](/a)\n{{*gap*}} and [x](/y)', { cards: true })).toBe(
      '<p class="md-card" dir="auto"><span class="md-card-q"><em>Q</em></span><span class="md-card-a"><a href="/a" target="_blank" rel="noopener noreferrer">A</a></span></p>\n' +
        '<p class="md-card md-card-cloze" dir="auto"><mark class="md-cloze"><em>gap</em></mark> and <a href="/y" target="_blank" rel="noopener noreferrer">x</a></p>',
    );
  });

  it.each(['//host/p.png', 'HTTP://host/p.png', '<//host/p b.png>'])('an image at %j is asked for first', (address) => {
    const html = renderMarkdownHtml(`![p](${address})`, { externalImages: 'ask' });
    expect(html).toContain('class="deferred-image"');
    expect(html).not.toContain('<img');
  });

  it.each(['/\\host/p.png', '\\\\host\\p.png', '//host/p.png', 'img/p.png'])('an image at %j never loads from another host unasked', (address) => {
    expect(auditRenderedHtml(renderMarkdownHtml(`![p](${address})`, { externalImages: 'ask' }), true)).toEqual([]);
  });

  it.each([
    ['indented', '    [[a]] `x`\n', '<pre><code>[[a]] `x`</code></pre>'],
    ['fenced', '```\n[[a]]\n```', '<pre><code>[[a]]</code></pre>'],
    ['list item', '- x\n\n      [[a|b]]', '<pre><code>[[a|b]]</code></pre>'],
  ])('a wiki link in %s code is literal', (_name, source, html) => {
    expect(renderMarkdownHtml(source)).toContain(html);
    expect(renderMarkdownHtml(source)).not.toContain('wiki-link');
  });
});

describe('Markdown as every Markdown tool reads it', () => {
  const LINK = 'target="_blank" rel="noopener noreferrer"';
  it.each([
    ['text in brackets', 'Status: [draft]', '<p dir="auto">Status: [draft]</p>'],
    ['a label and a parenthesis apart', '[link] (/uri)', '<p dir="auto">[link] (/uri)</p>'],
    ['an undefined image reference', '![foo]', '<p dir="auto">![foo]</p>'],
    ['emphasis across a bracket', '*foo [bar* baz]', '<p dir="auto"><em>foo [bar</em> baz]</p>'],
    ['a link title', '[link](/uri "ti&quot;tle")', `<p dir="auto"><a href="/uri" title="ti&quot;tle" ${LINK}>link</a></p>`],
    ['an image title', '![a *b*](/i.png \'t\')', '<p dir="auto"><img src="/i.png" alt="a b" title="t"/></p>'],
    ['a full reference', '[text][Ref]\n\n[ref]: /url "title"', `<p dir="auto"><a href="/url" title="title" ${LINK}>text</a></p>`],
    ['a collapsed reference', '[REF][]\n\n[ref]: /url', `<p dir="auto"><a href="/url" ${LINK}>REF</a></p>`],
    ['a shortcut reference defined later in a quote', '[ref] x\n\n> [REF]:\n> /url', `<p dir="auto"><a href="/url" ${LINK}>ref</a> x</p>\n\n\n<blockquote dir="auto"></blockquote>`],
    ['the first definition wins', '[a]\n\n[a]: /one\n[A]: /two', `<p dir="auto"><a href="/one" ${LINK}>a</a></p>`],
    ['an unsafe definition', '[x]\n\n[x]: javascript:alert(1)', '<p dir="auto">x</p>'],
    ['escapes in an address', '[a](foo\\(bar\\))', `<p dir="auto"><a href="foo(bar)" ${LINK}>a</a></p>`],
    ['references in an address', '[a](/f&ouml;&ouml;)', `<p dir="auto"><a href="/f%C3%B6%C3%B6" ${LINK}>a</a></p>`],
    ['an escaped colon is still a scheme', '[a](javascript\\:alert(1))', '<p dir="auto">a</p>'],
    ['a referenced letter is still a scheme', '[a](&#x6A;avascript:alert(1))', '<p dir="auto">a</p>'],
    ['code in a quote', '> ```\n> code\n>   more\n> ```', '<blockquote dir="auto"><pre><code>code\n  more</code></pre>\n</blockquote>'],
    ['code in a list item', '- a\n\n  ```\n  x\n   y\n  ```', '<ul><li dir="auto"><p dir="auto">a</p>\n<pre><code>x\n y</code></pre>\n</li>\n</ul>'],
    ['an indented fence', '  ```\n  aaa\naaa\n    b\n  ```', '<pre><code>aaa\naaa\n  b</code></pre>'],
    ['a tab half taken by a quote', '>\t\tfoo', '<blockquote dir="auto"><pre><code>  foo</code></pre>\n</blockquote>'],
    ['setext headings', 'Title\n===\n\nSub *x*\n---', '<h1 id="h-0" data-h="0" dir="auto">Title</h1>\n\n\n<h2 id="h-1" data-h="1" dir="auto">Sub <em>x</em></h2>'],
    ['code span padding', '`` `a` `` ` b` `  `', '<p dir="auto"><code>`a`</code> <code> b</code> <code>  </code></p>'],
    ['a code span across lines', '`a\n  b`', '<p dir="auto"><code>a b</code></p>'],
    ['a bare e-mail address', 'mail foo@bar.com', `<p dir="auto">mail <a href="mailto:foo@bar.com" ${LINK}>foo@bar.com</a></p>`],
    ['an e-mail autolink', '<foo@bar.com>', `<p dir="auto"><a href="mailto:foo@bar.com" ${LINK}>foo@bar.com</a></p>`],
    ['single and double tildes', '~a~ ~~b~~ ~c~~', '<p dir="auto"><del>a</del> <del>b</del> ~c~~</p>'],
    ['a tight list', '- a\n- b', '<ul><li dir="auto">a</li>\n<li dir="auto">b</li>\n</ul>'],
    ['a loose list', '- a\n\n- b', '<ul><li dir="auto"><p dir="auto">a</p>\n</li>\n<li dir="auto"><p dir="auto">b</p>\n</li>\n</ul>'],
    ['a reference definition alone', '[x]: /u', '<p class="md-empty"></p>'],
  ])('%s', (_name, source, html) => {
    expect(renderMarkdownHtml(source)).toBe(html);
  });

  it.each([
    ['missing cells are empty, extra cells dropped', '| a | b |\n|---|---|\n| 1 |\n| 1 | | 3 |', '<thead><tr><th dir="auto">a</th><th dir="auto">b</th></tr></thead><tbody><tr><td dir="auto">1</td><td dir="auto"></td></tr><tr><td dir="auto">1</td><td dir="auto"></td></tr></tbody>'],
    ['a header-only table has no body', 'a | b\n--|--', '<thead><tr><th dir="auto">a</th><th dir="auto">b</th></tr></thead></table>'],
  ])('tables: %s', (_name, source, html) => {
    expect(renderMarkdownHtml(source)).toContain(html);
  });

  it('an underlined heading is in the outline under the number the renderer gives it', () => {
    expect(parseHeadings('Intro\nline two\n===\n## B').map((heading) => [heading.level, heading.text, heading.line, heading.index])).toEqual([
      [1, 'Intro line two', 0, 0],
      [2, 'B', 3, 1],
    ]);
  });
});

describe('outline and rendered headings agree', () => {
  it.each([
    ['plain', '# A\n## B\n### C'],
    ['indented', '   # A\n  ## B'],
    ['quoted and listed', '> # A\n- ## B\n> > ### C'],
    ['empty headings', '#\n## \n# A'],
    ['fences', '```\n# not\n```\n~~~\n# not\n~~~\n# yes'],
    ['closing marks', '# A ###\n## B#'],
    ['wiki links in headings', '# [[A|b]] x\n## [[C]]'],
    ['setext is counted', 'A\n===\n# B\nC\nd\n---'],
  ])('%s', (_name, source) => {
    const headings = parseHeadings(source);
    const rendered = [...renderMarkdownHtml(source).matchAll(/<h(\d) id="h-(\d+)" data-h="(\d+)"/g)];
    expect(rendered.map((m) => [Number(m[1]), Number(m[2])])).toEqual(headings.map((h) => [h.level, h.index]));
  });

  it('the table of contents links each heading to its rendered anchor', () => {
    expect(renderOutlineHtml('# One')).toBe('');
    expect(renderOutlineHtml('## A & B\n#### C\n###### D\n## E')).toBe(
      '<nav class="md-outline" aria-label="Contents"><ul><li class="md-outline-0"><a href="#h-0">A &amp; B</a></li><li class="md-outline-2"><a href="#h-1">C</a></li><li class="md-outline-3"><a href="#h-2">D</a></li><li class="md-outline-0"><a href="#h-3">E</a></li></ul></nav>',
    );
  });
});

describe('hostile input', () => {
  const pieces = [
    '<script>alert(1)</script>', '<img src=x onerror=alert(1)>', '[x](javascript:alert(1))', '[x](JaVaScRiPt:alert(1))',
    '[x](java\tscript:alert(1))', '[x](&#106;avascript:alert(1))', '![x](javascript:alert(1))', '<javascript:alert(1)>',
    '[[a" onmouseover="alert(1)]]', '[[x|<script>]]', '[x](<javascript:alert(1)>)', '"><svg onload=alert(1)>', '```\n', '~~~', '`',
    '[', ']', '[[', ']]', '(', ')', '>', '- [ ] ', '# ', '|', '\n', '\\', '&#x3C;script&#x3E;', '\ue0000\ue001', '\ud83d', '{{', '}}', ' :: ', '?',
    'www.', 'http://', '*', '_', '~~', '![', '](', '<', 'data:text/html,<script>alert(1)</script>',
  ];
  const TAGS = new Set(['p', 'a', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'pre', 'code', 'hr', 'br', 'em', 'strong', 'del', 'img', 'button', 'input', 'div', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'mark', 'nav']);
  const ATTRIBUTES = new Set(['class', 'role', 'tabindex', 'data-wiki-target', 'href', 'rel', 'target', 'id', 'data-h', 'dir', 'type', 'data-task-line', 'aria-label', 'checked', 'data-image-src', 'data-image-alt', 'src', 'alt']);
  const decode = (value: string) => value.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  /** Every "<" of the output opens a known element whose attributes are known and whose addresses are safe. */
  function assertSafe(html: string): void {
    for (let at = html.indexOf('<'); at >= 0; at = html.indexOf('<', at + 1)) {
      const tag = /^<\/?([a-z0-9]+)((?:\s+[a-z-]+(?:="[^"<>]*")?)*)\s*\/?>/.exec(html.slice(at));
      expect(tag, html.slice(at, at + 80)).not.toBeNull();
      expect(TAGS.has(tag![1]!)).toBe(true);
      for (const attribute of tag![2]!.matchAll(/([a-z-]+)(?:="([^"]*)")?/g)) {
        expect(ATTRIBUTES.has(attribute[1]!), attribute[1]).toBe(true);
        if (attribute[1] === 'href' || attribute[1] === 'src') {
          const value = decode(attribute[2] ?? '').replace(/[\u0000-\u0020]/g, '').toLowerCase();
          expect(value).not.toMatch(/^(?:javascript|vbscript|data:(?!image\/(?:png|jpe?g|gif|webp);))/);
        }
      }
    }
  }

  it.each([5, 17, 123, 4096])('seed %i: random hostile sources never throw and never emit script', (seed) => {
    const random = seededRandom(seed);
    for (let round = 0; round < 150; round++) {
      const source = Array.from({ length: Math.floor(random() * 30) }, () => pieces[Math.floor(random() * pieces.length)]!).join(random() < 0.5 ? '' : ' ');
      for (const options of [{}, { externalImages: 'ask' as const }, { cards: true }, { wikiHref: (t: string) => `/p/${t}` }]) {
        const html = renderMarkdownHtml(source, options);
        try {
          assertSafe(html);
        } catch (error) {
          throw new Error(`${JSON.stringify(source)} → ${html}`, { cause: error });
        }
      }
      expect(() => parseHeadings(source)).not.toThrow();
      assertSafe(renderOutlineHtml(source));
    }
  });

  it.each([
    ['thousands of links', '[[a]] [x](http://a.org) '.repeat(3000)],
    ['deep quotes', '>'.repeat(5000) + ' x'],
    ['deep lists', Array.from({ length: 300 }, (_, i) => ' '.repeat(i * 2) + '- x').join('\n')],
    ['unclosed brackets', '[['.repeat(20000) + '[('.repeat(20000)],
    ['deep emphasis', '*'.repeat(10000) + 'x' + '*'.repeat(10000)],
  ])('%s render without throwing', (_name, source) => {
    const html = renderMarkdownHtml(source);
    expect(html.length).toBeGreaterThan(0);
    assertSafe(html);
  });
});
