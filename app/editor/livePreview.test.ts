import { markdown } from '@codemirror/lang-markdown';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import type { EditorState } from '@codemirror/state';
import { describe, expect, test } from 'vitest';
import { MARKDOWN_DIALECT } from '../../core/markdownDialect';
import { decorationOptions } from '../testing/decorations';
import { stateOf } from '../testing/markedText';
import { livePreviewDecorations, previewLinkAt } from './livePreview';
import { wikiLinkIndex } from './wikiLinkIndex';

const language = markdown({ extensions: MARKDOWN_DIALECT, codeLanguages: languages });
const state = (marked: string) => stateOf(marked, language);

/** What the reader sees: hidden ranges removed; marks and line classes listed beside. */
function preview(s: EditorState): { shown: string; links: string[]; lines: string[] } {
  const text = s.doc.toString();
  const hidden: [number, number][] = [];
  const links: string[] = [];
  const lines: string[] = [];
  livePreviewDecorations(s).between(0, s.doc.length, (from, to, deco) => {
    const made = decorationOptions(deco);
    if (made.widget) lines.push(`copy@${s.doc.lineAt(from).number}`);
    else if (from === to && made.class) lines.push(`${s.doc.lineAt(from).number}:${made.class}`);
    else if (made.class) links.push(text.slice(from, to));
    else hidden.push([from, to]);
  });
  let shown = '';
  let at = 0;
  for (const [from, to] of hidden.sort((a, b) => a[0] - b[0])) {
    if (from < at) continue;
    shown += text.slice(at, from);
    at = to;
  }
  return { shown: shown + text.slice(at), links, lines };
}

describe('live preview', () => {
  test.each<[string, string, string]>([
    ['a heading away from the caret loses its marks and one space', '# Title\n‸', 'Title\n'],
    ['the caret line keeps its raw text', '# Ti‸tle', '# Title'],
    ['emphasis, strikethrough and inline code away from the caret', 'a **b** *c* ~~d~~ `e`\n‸', 'a b c d e\n'],
    ['a labelled link shows its label', '[label](https://x.example)\n‸', 'label\n'],
    ['an image shows its text', '![alt](https://x.example/a.png)\n‸', 'alt\n'],
    ['a quote loses its marks (the space after them is text)', '> said\n‸', ' said\n'],
    ['a wiki link with an alias shows only the alias', 'see [[Target|shown]] here\n‸', 'see shown here\n'],
    ['a wiki link without one shows only its target, no bracket left', 'see [[Target]] here\n‸', 'see Target here\n'],
    ['a wiki link on the caret line stays', 'see [[Target]]‸', 'see [[Target]]'],
    ['list and task markers, rules and tables stay', '- [ ] a\n---\n| a |\n|---|\n‸', '- [ ] a\n---\n| a |\n|---|\n'],
  ])('%s', (_name, marked, shown) => {
    expect(preview(state(marked)).shown).toBe(shown);
  });

  test('a selection over three lines reveals them, not a fourth it ends at the start of', () => {
    const shown = preview(state('# a\n«# b\n# c\n# d\n»# e')).shown;
    expect(shown).toBe('a\n# b\n# c\n# d\ne');
  });

  test('bare addresses and labels look like links even on the caret line; an address inside a link stays dim', () => {
    expect(preview(state('go https://a.example now‸')).links).toEqual(['https://a.example']);
    expect(preview(state('[here](https://a.example)‸')).links).toEqual(['here']);
    expect(preview(state('[[Page]] https://b.example\n‸')).links).toEqual(['https://b.example']);
  });

  test('a fenced block away from the caret is one box with a copy button; its opening line with the caret shows it plain', () => {
    const block = 'text\n```js\nlet a = 1;\n```\n';
    expect(preview(state(`${block}‸`)).lines).toEqual(['2:cm-live-code cm-live-code-open', 'copy@2', '3:cm-live-code', '4:cm-live-code cm-live-code-close']);
    expect(preview(state('text\n```js\nlet a‸ = 1;\n```\n')).lines).toHaveLength(4);
    expect(preview(state('text\n```js‸\nlet a = 1;\n```\n')).lines).toEqual([]);
  });

  test('a quote gets its rule on inactive lines, none when its first line is active', () => {
    expect(preview(state('> a\n> b‸\n> c')).lines).toEqual(['1:cm-live-blockquote', '3:cm-live-blockquote']);
    expect(preview(state('> a‸\n> b')).lines).toEqual([]);
  });
});

describe('the link under a position', () => {
  const text = 'a [label](https://x.example) [[Note|n]] <https://auto.example> https://bare.example [bad](javascript:alert(1)) ![i](https://i.example)';
  const at = (needle: string, offset = 1) => text.indexOf(needle) + offset;
  test.each<[string, number, ReturnType<typeof previewLinkAt>]>([
    ['a label', at('label'), { kind: 'url', url: 'https://x.example' }],
    ['the address of a labelled link does not navigate', at('https://x'), null],
    ['a wiki link', at('[[Note'), { kind: 'wiki', target: 'Note' }],
    ['an autolink', at('auto.'), { kind: 'url', url: 'https://auto.example' }],
    ['a bare address', at('bare.'), { kind: 'url', url: 'https://bare.example' }],
    ['a refused scheme yields nothing', at('bad'), null],
    ['an image is no link', at('[i]'), null],
    ['plain text', 0, null],
  ])('%s', (_name, pos, link) => {
    expect(previewLinkAt(state(text), pos)).toEqual(link);
  });
});

describe('live preview of the visible part, after edits', () => {
  /** The decorations starting in [from, to], as comparable text. */
  const listed = (s: EditorState, set: ReturnType<typeof livePreviewDecorations>, from: number, to: number) => {
    const out: string[] = [];
    set.between(from, to, (start, end, deco) => {
      if (start < from || start > to) return;
      const made = decorationOptions<{ code?: string }>(deco);
      out.push(`${start}-${end}:${made.class ?? (made.widget ? `copy ${made.widget.code}` : 'hidden')}`);
    });
    return out.sort();
  };
  const filler = (n: number) => Array.from({ length: n }, (_, i) => `## Section ${i}\nSome **bold** and [[Link ${i}]] here.`).join('\n');
  const kept = [language, wikiLinkIndex];

  test.each<[string, string, string, string]>([
    // name, text, the text to replace (first occurrence), its replacement
    ['closing a fence makes a box of the visible lines', filler(20) + '\n```\n[[Inside]] `x`\n**b**\nOPEN\n' + filler(10), 'OPEN', '```'],
    ['opening a fence above them', filler(20) + '\nOPEN\n' + filler(10) + '\n```', 'OPEN', '```'],
    ['removing the "]]" of a visible link', filler(30) + '\nsee [[Target]] end\n' + filler(3), 'Target]]', 'Target'],
    ['removing the "|" of an alias', filler(30) + '\nsee [[Target|shown]] end\n' + filler(3), '|', ' '],
    ['a quote that grows into the visible lines', filler(20) + '\n> quoted\nAPPEND\n' + filler(10), 'APPEND', '> more'],
  ])('%s', (_name, text, needle, replacement) => {
    const at = text.indexOf(needle);
    let s = stateOf(text + '‸', kept);
    s = s.update({ changes: { from: at, to: at + needle.length, insert: replacement } }).state;
    // The whole syntax tree of the edited state, as in an editor that has caught up; the link index
    // stays the one kept through the edit.
    if (ensureSyntaxTree(s, s.doc.length, 10_000) !== syntaxTree(s)) s = s.update({}).state;
    const visible = { from: s.doc.line(s.doc.lineAt(at).number - 3).from, to: s.doc.line(s.doc.lines - 2).to };
    const whole = stateOf(s.doc.toString() + '‸', language);
    expect(listed(s, livePreviewDecorations(s, [visible]), visible.from, visible.to)).toEqual(listed(whole, livePreviewDecorations(whole), visible.from, visible.to));
  });
});
