import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { DEFLATED_V1, DEFLATED_V2, MAGIC, RAW, pack, unpack } from './frame';

function smallEdit(): { update: Uint8Array; doc: Y.Doc } {
  const doc = new Y.Doc();
  doc.getText('md').insert(0, 'hello');
  return { update: Y.encodeStateAsUpdate(doc), doc };
}

/** A note typed in many small edits, the shape whose CRDT state deflates best in v2. */
function typedNote(chars: number): Y.Doc {
  const doc = new Y.Doc({ gc: false });
  const text = doc.getText('md');
  let seed = 7;
  const words = ['note', 'task', 'зеку', 'plan', 'idea', 'list', 'card'];
  while (text.length < chars) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const pos = seed % (text.length + 1);
    text.insert(pos, `${words[seed % words.length]} `);
    if (seed % 5 === 0 && text.length > 10) text.delete(seed % (text.length - 5), 2);
  }
  return doc;
}

/** A uniform document, where v2's own packing eats what deflate would find. */
function uniformState(): Y.Doc {
  const doc = new Y.Doc();
  doc.getText('md').insert(0, 'a'.repeat(100_000));
  return doc;
}

const format = (frame: Uint8Array) => frame[MAGIC.length];

describe('pack', () => {
  it('frames a small edit as raw or v1 deflate, never v2, even with a document', async () => {
    const { update, doc } = smallEdit();
    expect(update.length).toBeLessThan(60);
    const framed = await pack(update, doc);
    expect([RAW, DEFLATED_V1]).toContain(format(framed));
    expect([...framed.subarray(0, 4)]).toEqual([...MAGIC]);
  });

  it('picks whichever of the three candidates is smallest for a whole state', async () => {
    for (const doc of [typedNote(30_000), uniformState()]) {
      const update = Y.encodeStateAsUpdate(doc);
      const framed = await pack(update, doc);
      const raw = update.length + 5;
      const v1 = (await pack(update)).length; // without a document only raw and v1 compete
      const v2 = await pack(Y.convertUpdateFormatV1ToV2(update)); // deflate of v2, framed by length
      const smallest = Math.min(raw, v1, v2.length);
      expect(framed.length).toBe(smallest);
    }
    // Each shape wins somewhere: the typed note in v2, the uniform document in v1.
    const typed = typedNote(30_000);
    expect(format(await pack(Y.encodeStateAsUpdate(typed), typed))).toBe(DEFLATED_V2);
    const uniform = uniformState();
    expect(format(await pack(Y.encodeStateAsUpdate(uniform), uniform))).toBe(DEFLATED_V1);
    // Two 30,000-keystroke notes are typed and compressed three ways: seconds on a busy machine.
  }, 30_000);

  it('round-trips byte for byte for every format chosen', async () => {
    const small = smallEdit();
    const typed = typedNote(8_000);
    const random = crypto.getRandomValues(new Uint8Array(300)); // incompressible: stays raw
    const cases: Array<[Uint8Array, Y.Doc | undefined]> = [
      [small.update, small.doc],
      [Y.encodeStateAsUpdate(typed), typed],
      [Y.encodeStateAsUpdate(typed), undefined],
      [random, undefined],
    ];
    const seen = new Set<number>();
    for (const [update, doc] of cases) {
      const framed = await pack(update, doc);
      seen.add(format(framed)!);
      expect(await unpack(framed)).toEqual(update);
    }
    expect(seen).toEqual(new Set([RAW, DEFLATED_V1, DEFLATED_V2]));
  });
});

describe('unpack', () => {
  const withMagic = (...rest: number[]) => new Uint8Array([...MAGIC, ...rest]);
  it.each([
    ['a bare v1 update', smallEdit().update],
    ['a frame whose body is not valid deflate', withMagic(DEFLATED_V1, 0xff, 0xff, 0xff, 0xff)],
    ['a v2 frame whose body is not a v2 update', withMagic(DEFLATED_V2, 0x03, 0x00)],
    ['format 3', withMagic(3, 1, 2, 3)],
    ['a 4-byte input', new Uint8Array([...MAGIC])],
  ])('returns %s unchanged', async (_name, input) => {
    expect(await unpack(input)).toEqual(input);
  });
});
