import { describe, expect, it } from 'vitest';
import { seededRandom } from './testing/seeded';
import { search, SearchCache, snippetAt, tasksAsSearchDocs, tokenize, type SearchDoc, type SearchOptions } from './search';

const doc = (id: string, title: string, text: string, tags: string[] = []): SearchDoc => ({ id, title, tags, text });

describe('tokenize', () => {
  it.each([
    ['Work/Zeku, plan!', ['work/zeku', 'plan']],
    ['?!., ;:', []],
    ['#Tag well-known snake_case', ['#tag', 'well-known', 'snake_case']],
    ['ҚАЗАҚ тілі  Ёлка', ['қазақ', 'тілі', 'ёлка']],
    ['a1 b2\tc3', ['a1', 'b2', 'c3']],
  ])('%j → %j', (query, terms) => {
    expect(tokenize(query)).toEqual(terms);
  });
});

describe('search scores and order', () => {
  it.each([
    { name: 'one term in the title only', docs: [doc('a', 'Garden', 'x')], query: 'garden', score: 10 },
    { name: 'one term in the tags only', docs: [doc('a', 'T', 'x', ['home/garden'])], query: 'garden', score: 5 },
    { name: 'one term in the text only', docs: [doc('a', 'T', 'my garden')], query: 'garden', score: 1 },
    { name: 'title, tags and text', docs: [doc('a', 'Garden', 'garden', ['garden'])], query: 'garden', score: 16 },
    { name: 'one term in the title, one in the text', docs: [doc('a', 'Budget', 'for may')], query: 'budget may', score: 11 },
    { name: 'substring matching', docs: [doc('a', 'T', 'gardening')], query: 'arden', score: 1 },
    { name: 'case is ignored', docs: [doc('a', 'ЖОСПАР', 'x')], query: 'жоспар', score: 10 },
  ])('$name scores $score', ({ docs, query, score }) => {
    expect(search(docs, query).map((hit) => hit.score)).toEqual([score]);
  });

  it('every term must match somewhere', () => {
    expect(search([doc('a', 'Budget', 'for june')], 'budget may')).toEqual([]);
  });

  it('sorts by score and keeps the input order on ties, then cuts to the limit', () => {
    const docs = [doc('1', 'x', 'plan'), doc('2', 'plan', ''), doc('3', 'y', 'plan'), doc('4', 'plan', 'plan')];
    expect(search(docs, 'plan').map((hit) => hit.id)).toEqual(['4', '2', '1', '3']);
    expect(search(docs, 'plan', 2).map((hit) => hit.id)).toEqual(['4', '2']);
    expect(search(docs, '')).toEqual([]);
  });
});

describe('snippets', () => {
  const long = 'abcdefghij' + 'needle' + ' word'.repeat(100);
  it('a match at position 10 has no leading ellipsis and a trailing one', () => {
    const [hit] = search([doc('a', 'T', long)], 'needle');
    expect(hit!.snippet).toBe(long.slice(0, 70).replace(/\s+/g, ' ').trim() + '…');
  });
  it('a match in the middle is cut 60 either side', () => {
    const text = 'x'.repeat(200) + 'needle' + 'y'.repeat(200);
    expect(search([doc('a', 'T', text)], 'needle')[0]!.snippet).toBe('…' + 'x'.repeat(60) + 'needle' + 'y'.repeat(54) + '…');
  });
  it('a title-only match shows the first 120 characters, whitespace collapsed', () => {
    const text = '  first\n\n line   ' + 'z'.repeat(200);
    expect(search([doc('a', 'Needle', text)], 'needle')[0]!.snippet).toBe(text.slice(0, 120).replace(/\s+/g, ' ').trim());
  });
  it('the earliest match over all terms is the snippet position', () => {
    const text = 'q'.repeat(300) + 'beta' + 'q'.repeat(300) + 'alpha';
    expect(search([doc('a', 'T', text)], 'alpha beta')[0]!.snippet).toBe(snippetAt(text, 300));
  });
});

describe('tasksAsSearchDocs', () => {
  const base = { title: '' };
  it('gives branches as text and leaves out archived and trashed tasks', () => {
    const docs = tasksAsSearchDocs([
      { ...base, id: 'r', title: 'Thesis' },
      { ...base, id: 's', title: 'Supervisor', parentId: 'r' },
      { ...base, id: 'c', title: 'Call', parentId: 's' },
      { ...base, id: 'a', title: 'Old', archivedAt: '2024-01-01T00:00:00.000Z' },
      { ...base, id: 't', title: 'Gone', deletedAt: '2024-01-01T00:00:00.000Z' },
    ]);
    expect(docs.map((d) => [d.id, d.text])).toEqual([
      ['r', 'Thesis'],
      ['s', 'Thesis → Supervisor'],
      ['c', 'Thesis → Supervisor → Call'],
    ]);
    expect(docs.every((d) => d.tags.length === 0)).toBe(true);
  });
  it('stops at a loop and after 32 steps', () => {
    const loop = tasksAsSearchDocs([
      { id: 'a', title: 'A', parentId: 'b' },
      { id: 'b', title: 'B', parentId: 'a' },
    ]);
    expect(loop.map((d) => d.text)).toEqual(['B → A', 'A → B']);
    const chain = Array.from({ length: 40 }, (_, i) => ({ id: `t${i}`, title: `${i}`, ...(i > 0 ? { parentId: `t${i - 1}` } : {}) }));
    expect(tasksAsSearchDocs(chain)[39]!.text.split(' → ')).toHaveLength(33);
  });
});

describe('SearchCache gives exactly the plain results', () => {
  const words = ['plan', 'garden', 'жоспар', 'бақша', 'İstanbul', 'straße', 'Ёж', 'work/zeku', 'a', 'the', 'x1', '😀', 'well-known'];
  function randomDocs(random: () => number, count: number): SearchDoc[] {
    const pick = () => words[Math.floor(random() * words.length)]!;
    const phrase = (n: number) => Array.from({ length: n }, pick).join(random() < 0.5 ? ' ' : '\n');
    return Array.from({ length: count }, (_, i) => doc(`d${i}`, phrase(1 + Math.floor(random() * 3)), phrase(Math.floor(random() * 40)), random() < 0.3 ? [pick()] : []));
  }

  it.each([1, 7, 42, 2024])('seed %i: random queries, typed keystroke by keystroke, edits in between', (seed) => {
    const random = seededRandom(seed);
    let docs = randomDocs(random, 60);
    const cache = new SearchCache();
    for (let round = 0; round < 30; round++) {
      const word = words[Math.floor(random() * words.length)]!;
      const prefix = random() < 0.3 ? `${words[Math.floor(random() * words.length)]} ` : '';
      for (let end = 1; end <= word.length; end++) {
        const query = prefix + word.slice(0, end);
        const limit = 1 + Math.floor(random() * 20);
        expect(cache.search(docs, query, { limit })).toEqual(search(docs, query, limit));
        if (end % 2 === 0) {
          const all = new Set(search(docs, query, Number.MAX_SAFE_INTEGER).map((hit) => hit.id));
          expect(cache.ids(docs, query)).toEqual(docs.filter((d) => all.has(d.id)).map((d) => d.id));
        }
      }
      if (random() < 0.5) {
        docs = docs.map((d, i) => (i === Math.floor(random() * docs.length) ? { ...d, text: d.text + ' garden' } : d));
      }
    }
  });

  it.each([3, 19, 77, 4242])('seed %i: the filter changes between keystrokes, or stays, or goes', (seed) => {
    const random = seededRandom(seed);
    let docs = randomDocs(random, 80);
    // A view keeps its filter while it stands and makes a new one when the person picks another.
    const filters: ((d: SearchDoc) => boolean)[] = [
      (d) => d.tags.length > 0,
      (d) => d.tags.length === 0,
      (d) => Number(d.id.slice(1)) % 2 === 0,
      (d) => d.title.includes('plan'),
    ];
    const pickFilter = (): SearchOptions['accept'] => {
      const roll = random();
      if (roll < 0.25) return undefined;
      const chosen = filters[Math.floor(random() * filters.length)]!;
      // Sometimes a new function that filters alike: identity says nothing about behaviour.
      return roll < 0.4 ? (d: SearchDoc) => chosen(d) : chosen;
    };
    const cache = new SearchCache();
    for (let round = 0; round < 30; round++) {
      const word = words[Math.floor(random() * words.length)]!;
      const prefix = random() < 0.3 ? `${words[Math.floor(random() * words.length)]} ` : '';
      let accept = pickFilter();
      for (let end = 1; end <= word.length; end++) {
        if (random() < 0.4) accept = pickFilter();
        const query = prefix + word.slice(0, end);
        const limit = 1 + Math.floor(random() * 20);
        const plain = accept ? docs.filter(accept) : docs;
        expect(cache.search(docs, query, { limit, accept })).toEqual(search(plain, query, limit));
        expect(cache.count(docs, query, accept)).toBe(search(plain, query, Number.MAX_SAFE_INTEGER).length);
      }
      if (random() < 0.5) {
        docs = docs.map((d, i) => (i === Math.floor(random() * docs.length) ? { ...d, text: d.text + ' plan' } : d));
      }
    }
  });

  it('a filter applies before the limit, so matches are not lost behind it', () => {
    const docs = [...Array.from({ length: 5 }, (_, i) => doc(`n${i}`, 'plan', '')), doc('tagged', 'plan', '', ['home'])];
    const accept = (d: SearchDoc) => d.tags.includes('home');
    expect(new SearchCache().search(docs, 'plan', { limit: 3, accept }).map((hit) => hit.id)).toEqual(['tagged']);
    expect(new SearchCache().search(docs, 'plan', { limit: 3, accept })).toEqual(search(docs.filter(accept), 'plan', 3));
  });

  it('preparing ahead, in steps, over documents that change meanwhile, changes no result', () => {
    const random = seededRandom(11);
    let docs = randomDocs(random, 50);
    const cache = new SearchCache();
    expect([cache.prepareAhead(docs, 0, 20), cache.prepareAhead(docs, 20, 20), cache.prepareAhead(docs, 40, 20)]).toEqual([20, 40, 50]);
    for (let round = 0; round < 20; round++) {
      docs = docs.map((d, i) => (i % 7 === round % 7 ? { ...d, text: `${d.text} ${words[round % words.length]}` } : d));
      cache.prepareAhead(docs, Math.floor(random() * docs.length), 1 + Math.floor(random() * 10));
      const query = words[Math.floor(random() * words.length)]!;
      expect(cache.search(docs, query, { limit: 100 })).toEqual(search(docs, query, 100));
    }
  });

  it('a document whose text changed is searched in its new text', () => {
    const cache = new SearchCache();
    const before = [doc('a', 'T', 'old words')];
    expect(cache.search(before, 'fresh')).toEqual([]);
    const after = [doc('a', 'T', 'fresh words')];
    expect(cache.search(after, 'fresh').map((hit) => hit.id)).toEqual(['a']);
  });
});
