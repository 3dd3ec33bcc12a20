// Notes written to break the renderer: a small grammar of Markdown whose leaves are hostile
// fragments (addresses in every disguise, raw HTML, character references, placeholder characters,
// card syntax where it does not belong), nested at random. Seeded, so any case can be replayed.

type Random = () => number;

function pick<T>(random: Random, items: readonly T[]): T {
  return items[Math.floor(random() * items.length)]!;
}

const SCHEMES = ['javascript', 'JaVaScRiPt', 'java\tscript', 'java&#x09;script', '&#106;avascript', 'javascript&colon;', 'vbscript', 'data', 'file', 'http', 'https', 'mailto', 'zotero', 'tel', 'x'];
const HOSTILE_ADDRESSES = [
  'javascript:alert(1)', ' javascript:alert(1)', 'javascript&#58;alert(1)', 'javascript&#x3A;alert(1)', 'jav&Tab;ascript:alert(1)',
  '&#0000106avascript:alert(1)', 'java\\script:alert(1)', 'javascript\\:alert(1)', 'javas&#99;ript:x', '%6Aavascript:alert(1)',
  'data:text/html,<script>alert(1)</script>', 'data:image/svg+xml;base64,PHN2Zz4=', 'data:image/png;base64,AAAA',
  '//evil.example/p.png', '/\\evil.example/p.png', '\\\\evil.example\\p.png', '&#47;/evil.example/x.png', '\\/\\/evil.example/p',
  'http://a.org/"onmouseover="alert(1)', 'http://a.org/<script>', "http://a.org/'x'", 'https://a.org/a b', '<javascript:alert(1)>',
  '[[a:b]]', '[[x|javascript:y]]', 'a/[[b]]', '1:2', 'x:y/z', '#h-1', 'notes/a.md', '?q=a:b', 'mailto:a@b.org', 'zotero://open-pdf/x?page=18',
  '/p :: q', '/{{gap}}', '\ue000', '\ue0000\ue001', 'www.evil.example', '&amp;', '&quot;', '&lt;script&gt;', '&#x3C;img&#x3E;',
];
const RAW_HTML = [
  '<script>alert(1)</script>', '<img src=x onerror=alert(1)>', '<svg onload=alert(1)>', '"><iframe src=javascript:alert(1)>',
  '<a href="javascript:alert(1)">x</a>', '<style>*{}</style>', '<!-- c -->', '<?php ?>', '<![CDATA[x]]>', '</p><p onclick=x>',
  '<input autofocus onfocus=x>', '<details open ontoggle=x>', '<base href=//evil>', '<meta http-equiv=refresh>', '<math><mi>x',
];
const WORDS = ['a', 'note', 'Ж', '\u05d0', '&', '<', '>', '"', "'", '&amp;', '&ouml;', '&#0;', '&#x110000;', '&bogus;', '\\', '\\[', '\\*', '\ue000', '\ue001', '0', ' :: ', '{{x}}', '?', '|', '`', '*', '_', '~', '!', '[', ']', '(', ')', '::', '//', '260920 4 2', 'www.a.org', 'http://a.org', 'a@b.org'];

function address(random: Random): string {
  const r = random();
  if (r < 0.55) return pick(random, HOSTILE_ADDRESSES);
  if (r < 0.8) return `${pick(random, SCHEMES)}:${pick(random, ['//a.org/p.png', 'alert(1)', 'x', '', '//evil/"x"'])}`;
  return `${pick(random, HOSTILE_ADDRESSES)}${pick(random, WORDS)}`;
}

function destination(random: Random): string {
  const value = address(random);
  const title = random() < 0.3 ? ` ${pick(random, ['"t"', "'t'", '(t)', '"a\\"b"', '"&quot; onmouseover=x"', '"{{c}} :: d"'])}` : '';
  return random() < 0.25 ? `<${value}>${title}` : `${value}${title}`;
}

function inline(random: Random, depth: number): string {
  const r = random();
  const inner = (): string => (depth > 4 ? pick(random, WORDS) : inlines(random, depth + 1, 3));
  if (r < 0.25) return pick(random, WORDS);
  if (r < 0.35) return `[${random() < 0.2 ? '' : inner()}](${destination(random)})`;
  if (r < 0.43) return `![${random() < 0.2 ? '' : inner()}](${destination(random)})`;
  if (r < 0.48) return `<${address(random)}>`;
  if (r < 0.55) return `[[${pick(random, ['a', 'B&C', 'a" onmouseover="x', '<b>', 'x|javascript:y', 'x|{{y}}', 't :: u'])}]]`;
  if (r < 0.62) return pick(random, RAW_HTML);
  if (r < 0.68) return `${pick(random, ['*', '**', '_', '~~', '~'])}${inner()}${pick(random, ['*', '**', '_', '~~', '~'])}`;
  if (r < 0.73) return `\`${inner()}\``;
  if (r < 0.78) return `[${inner()}][${pick(random, ['r', 'R', '', 'x'])}]`;
  if (r < 0.82) return `{{${inner()}}}`;
  if (r < 0.86) return `${inner()} :: ${inner()}`;
  return `${pick(random, WORDS)} ${pick(random, WORDS)}`;
}

function inlines(random: Random, depth: number, most: number): string {
  const count = 1 + Math.floor(random() * most);
  return Array.from({ length: count }, () => inline(random, depth)).join(random() < 0.6 ? ' ' : '');
}

function block(random: Random, depth: number): string {
  const r = random();
  const line = (): string => inlines(random, 0, 5);
  const nested = (): string => (depth > 3 ? line() : blocks(random, depth + 1, 2));
  const indent = (text: string, by: string): string => text.split('\n').map((l) => by + l).join('\n');
  if (r < 0.3) return Array.from({ length: 1 + Math.floor(random() * 3) }, line).join('\n');
  if (r < 0.38) return `${'#'.repeat(1 + Math.floor(random() * 6))} ${line()}`;
  if (r < 0.42) return `${line()}\n${pick(random, ['===', '---'])}`;
  if (r < 0.5) return indent(nested(), pick(random, ['> ', '>', '> > ']));
  if (r < 0.6) return indent(nested(), pick(random, ['- ', '1. ', '* [ ] ', '- [x] ', '  - '])).replace(/\n(?:- |1\. |\* \[ \] |- \[x\] |  - )/g, '\n   ');
  if (r < 0.66) return `${pick(random, ['```', '~~~', '````'])}${pick(random, ['', 'js', 'a"b', '<x>', 'sql onclick=x'])}\n${line()}\n${pick(random, ['```', '~~~', ''])}`;
  if (r < 0.7) return indent(line(), '    ');
  if (r < 0.76) return `| ${line()} | b |\n|---|---|\n| ${line()} |${random() < 0.5 ? ' c | d |' : ''}`;
  if (r < 0.8) return `[${pick(random, ['r', 'R', 'x'])}]: ${destination(random)}`;
  if (r < 0.86) return `${line()}\n?\n${line()}`;
  if (r < 0.9) return pick(random, RAW_HTML);
  if (r < 0.93) return `${line()} // 260920 4 2`;
  return '---';
}

function blocks(random: Random, depth: number, most: number): string {
  const count = 1 + Math.floor(random() * most);
  return Array.from({ length: count }, () => block(random, depth)).join(random() < 0.7 ? '\n\n' : '\n');
}

/** One hostile note; the same random sequence gives the same note. */
export function hostileMarkdown(random: Random): string {
  return blocks(random, 0, 5);
}
