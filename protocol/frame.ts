// The payload frame around one CRDT update: the "zeku" magic, a format byte and the body, raw
// deflate of the v1 update or of its v2 form, whichever measures smallest. Compression happens
// here, before any encryption, because ciphertext does not compress. Every reader gets v1 back.
import * as Y from 'yjs';

export const MAGIC = new Uint8Array([0x7a, 0x65, 0x6b, 0x75]);
export const RAW = 0;
export const DEFLATED_V1 = 1;
export const DEFLATED_V2 = 2;
/** Below this many bytes the v2 candidate is never tried: an ordinary edit is tens of bytes. */
export const TRY_BOTH_ABOVE = 2048;

const HEADER_BYTES = MAGIC.length + 1;

async function through(bytes: Uint8Array, stream: CompressionStream | DecompressionStream): Promise<Uint8Array> {
  const piped = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  return through(bytes, new CompressionStream('deflate-raw'));
}

function inflate(bytes: Uint8Array): Promise<Uint8Array> {
  return through(bytes, new DecompressionStream('deflate-raw'));
}

function frame(format: number, body: Uint8Array): Uint8Array {
  const out = new Uint8Array(HEADER_BYTES + body.length);
  out.set(MAGIC, 0);
  out[MAGIC.length] = format;
  out.set(body, HEADER_BYTES);
  return out;
}

function hasMagic(bytes: Uint8Array): boolean {
  return bytes.length >= HEADER_BYTES && MAGIC.every((byte, index) => bytes[index] === byte);
}

/**
 * The smallest frame of a v1 update. `doc` is given only when the update is the document's whole
 * state; only then is the v2 form tried, and it is taken now, before the first asynchronous step,
 * so that both candidates describe the same state while the live document moves on.
 */
export async function pack(update: Uint8Array, doc?: Y.Doc): Promise<Uint8Array> {
  const v2 = doc && update.length > TRY_BOTH_ABOVE ? Y.convertUpdateFormatV1ToV2(update) : null;
  let best = frame(RAW, update);
  const v1Deflated = frame(DEFLATED_V1, await deflate(update));
  if (v1Deflated.length < best.length) best = v1Deflated;
  if (v2) {
    const v2Deflated = frame(DEFLATED_V2, await deflate(v2));
    if (v2Deflated.length < best.length) best = v2Deflated;
  }
  return best;
}

/**
 * The v1 update inside a frame. Never fails: a plaintext without the magic is a bare v1 update
 * from before frames existed, and a body that does not inflate means the magic matched by chance.
 */
export async function unpack(plain: Uint8Array): Promise<Uint8Array> {
  if (!hasMagic(plain)) return plain;
  const body = plain.subarray(HEADER_BYTES);
  try {
    switch (plain[MAGIC.length]) {
      case RAW:
        return body.slice();
      case DEFLATED_V1:
        return await inflate(body);
      case DEFLATED_V2:
        return Y.convertUpdateFormatV2ToV1(await inflate(body));
      default:
        return plain;
    }
  } catch {
    return plain;
  }
}
