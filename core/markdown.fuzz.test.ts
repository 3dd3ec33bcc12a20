// Hostile notes generated from a grammar, every rendering read back by a real HTML parser. A few
// thousand cases here; `make fuzz-render RUNS=100000 SEED=7` runs any number, and a failure names
// the seed that replays it alone (`make fuzz-render RUNS=1 SEED=<that seed>`).
import { describe, expect, it } from 'vitest';
import { renderMarkdownHtml, renderOutlineHtml, type MarkdownRenderOptions } from './markdown';
import { hostileMarkdown } from './testing/hostileMarkdown';
import { auditRenderedHtml } from './testing/renderAudit';
import { seededRandom } from './testing/seeded';

const RUNS = Number(process.env.FUZZ_RUNS ?? 3000);
const SEED = process.env.FUZZ_SEED ? Number(process.env.FUZZ_SEED) : 20260;

const OPTIONS: readonly MarkdownRenderOptions[] = [
  {},
  { externalImages: 'ask' },
  { externalImages: 'load' },
  { cards: true, externalImages: 'ask' },
  { wikiHref: (target) => (target.length % 2 === 0 ? null : `/p/${target}`) },
  { wikiHref: () => 'javascript:alert(1)' },
];

/** The faults of one case: every option set over the note its seed makes. */
function fuzzCase(seed: number): string[] {
  const source = hostileMarkdown(seededRandom(seed));
  const faults: string[] = [];
  for (const [i, options] of OPTIONS.entries()) {
    let html: string;
    try {
      html = renderMarkdownHtml(source, options);
    } catch (error) {
      faults.push(`options ${i} threw ${String(error)}`);
      continue;
    }
    for (const fault of auditRenderedHtml(html, options.externalImages === 'ask')) faults.push(`options ${i}: ${fault}\n  html: ${html}`);
  }
  for (const fault of auditRenderedHtml(renderOutlineHtml(source), false)) faults.push(`outline: ${fault}`);
  return faults.length === 0 ? [] : [`seed ${seed} (replay: make fuzz-render RUNS=1 SEED=${seed})\n  source: ${JSON.stringify(source)}\n${faults.join('\n')}`];
}

describe('renderer fuzz with hostile notes', () => {
  it(`${RUNS} generated notes from seed ${SEED} render only allowed markup`, { timeout: 0 }, () => {
    const failures: string[] = [];
    for (let i = 0; i < RUNS && failures.length < 5; i++) failures.push(...fuzzCase(SEED + i));
    console.log(`renderer fuzz: ${RUNS} cases from seed ${SEED}, ${failures.length === 0 ? 'no faults' : 'FAULTS FOUND'}`);
    expect(failures.join('\n\n')).toBe('');
  });
});
