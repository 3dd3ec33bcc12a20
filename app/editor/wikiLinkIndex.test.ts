import { EditorState } from '@codemirror/state';
import { describe, expect, test } from 'vitest';
import { parseWikiLinks } from '../../core/links';
import { seededRandom } from '../../core/testing/seeded';
import { wikiLinkIndex } from './wikiLinkIndex';

/** Applies an edit to a state holding the index, and checks the index against a parse from scratch. */
function edited(text: string, from: number, to: number, insert: string) {
  const before = EditorState.create({ doc: text, extensions: wikiLinkIndex });
  const after = before.update({ changes: { from, to, insert } }).state;
  return { kept: after.field(wikiLinkIndex).links, fresh: parseWikiLinks(after.doc.toString()) };
}

describe('the kept wiki links', () => {
  const filler = Array.from({ length: 40 }, (_, i) => `line ${i} with [[Link ${i}]] and \`code ${i}\``).join('\n');
  test.each<[string, string, string, string]>([
    // name, text with | where the edit goes (a range as |…|), what replaces it
    ['closing a fence hides the links inside the block', '```\n[[Inside]]\n|\n[[A]]\n' + filler, '', '```'],
    ['opening a fence far above the links', '|\n' + filler + '\n```\n[[Z]]', '', '```'],
    ['removing a closing fence shows links again', '```\n[[A]]\n|```|\n[[B]]\n' + filler, '|```|', ''],
    ['removing "]]" ends a link', filler + '\nsee [[Target|]]| here', '|]]|', ''],
    ['typing "]]" makes one', 'see [[Target| here\n' + filler, '', ']]'],
    ['a backtick that closes an inline span', 'a `b [[A]] c| [[B]]\n' + filler, '', '`'],
    ['tildes closing a block', '~~~\n[[A]]\n|\n[[B]]\n' + filler, '', '~~~'],
    ['a fence made by deleting between backticks', '``x|`\n[[A]]\n```\n' + filler, '|x|', ''],
    ['an edit inside a block between links', filler + '\n```\n[[A]]|\n```\n[[B]]', '', ' more'],
    ['joining two lines', filler.replace('[[Link 3]]', '[[Link|') + '\n', '|\n|', ''],
  ])('%s', (_name, marked, removed, insert) => {
    const from = marked.indexOf('|');
    const to = removed === '' ? from : from + removed.length - 2;
    const text = marked.replace(removed === '' ? '|' : removed, removed === '' ? '' : removed.slice(1, -1));
    const { kept, fresh } = edited(text, from, to, insert);
    expect(kept).toEqual(fresh);
  });

  test('random edits of Markdown with code, fences and links keep the same links as a parse from scratch', () => {
    const pieces = ['[[', ']]', '|', '`', '```', '~~~', '\n', 'a', ' ', '\\', 'Note', '[[Note]]', '\n```\n', 'x'];
    for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
      const random = seededRandom(seed);
      const pick = () => pieces[Math.floor(random() * pieces.length)]!;
      let state = EditorState.create({ doc: Array.from({ length: 200 }, pick).join(''), extensions: wikiLinkIndex });
      expect(state.field(wikiLinkIndex).links).toEqual(parseWikiLinks(state.doc.toString()));
      for (let step = 0; step < 300; step++) {
        const length = state.doc.length;
        const from = Math.floor(random() * (length + 1));
        const to = Math.min(length, from + (random() < 0.5 ? 0 : Math.floor(random() * 6)));
        const insert = random() < 0.3 ? '' : pick();
        state = state.update({ changes: { from, to, insert } }).state;
        const fresh = parseWikiLinks(state.doc.toString());
        if (JSON.stringify(state.field(wikiLinkIndex).links) !== JSON.stringify(fresh)) {
          throw new Error(`seed ${seed}, step ${step}: ${JSON.stringify(state.doc.toString())}`);
        }
      }
    }
  });
});
