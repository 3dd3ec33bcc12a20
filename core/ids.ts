/** Crockford base 32: no I, L, O or U, so an identifier can never be misread. */
export const ENC = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
export const TIME_LEN = 10;
export const RAND_LEN = 16;

export type Id = string;

export type RandomBytes = (length: number) => Uint8Array;

const secureRandomBytes: RandomBytes = (length) => globalThis.crypto.getRandomValues(new Uint8Array(length));

function encodeTime(ms: number): string {
  let rest = Math.floor(ms);
  let out = '';
  for (let i = 0; i < TIME_LEN; i++) {
    out = ENC.charAt(rest % 32) + out;
    rest = Math.floor(rest / 32);
  }
  return out;
}

/** Adds one to a base-32 number written as digits 0..31, wrapping to all zeros. */
function increment(digits: number[]): number[] {
  const next = digits.slice();
  for (let i = next.length - 1; i >= 0; i--) {
    if ((next[i] ?? 0) < 31) {
      next[i] = (next[i] ?? 0) + 1;
      return next;
    }
    next[i] = 0;
  }
  return next;
}

/**
 * Makes an identifier generator. It remembers the previous millisecond and random part, so
 * identifiers made within one millisecond still sort in the order they were made.
 */
export function createUlidGenerator(randomBytes: RandomBytes = secureRandomBytes): (now?: number) => Id {
  let lastTime = 0;
  let lastRandom: number[] = new Array<number>(RAND_LEN).fill(0);
  return (now = Date.now()) => {
    if (now === lastTime) {
      lastRandom = increment(lastRandom);
    } else {
      lastTime = now;
      // 256 is a multiple of 32, so each byte modulo 32 is a uniform digit.
      lastRandom = Array.from(randomBytes(RAND_LEN), (byte) => byte % 32);
    }
    return encodeTime(now) + lastRandom.map((digit) => ENC.charAt(digit)).join('');
  };
}

export const ulid: (now?: number) => Id = createUlidGenerator();
