import { describe, expect, it } from 'vitest';
import { createUlidGenerator, ENC, ulid } from './ids';

/** A random source that hands out the given digit values as bytes (plus multiples of 32). */
function fixedBytes(...digits: number[]): (length: number) => Uint8Array {
  return (length) => Uint8Array.from({ length }, (_, i) => (digits[i] ?? 0) + 64);
}

describe('ulid', () => {
  it('writes the time part of moment 0 as ten zeros and uses only the Crockford alphabet', () => {
    expect(ulid(0).slice(0, 10)).toBe('0000000000');
    for (let i = 0; i < 200; i++) {
      const id = ulid(Date.now() + i * 7919);
      expect(id).toHaveLength(26);
      expect(id).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);
    }
  });

  it('encodes the millisecond count most significant digit first', () => {
    const make = createUlidGenerator(fixedBytes());
    expect(make(32).slice(0, 10)).toBe('0000000010');
    expect(make(2 ** 50 - 1).slice(0, 10)).toBe('ZZZZZZZZZZ');
    expect(make(1_700_000_000_123).slice(0, 10)).toBe('01HF7YAT3V');
  });

  it('takes each random byte modulo 32', () => {
    const make = createUlidGenerator(() => Uint8Array.from({ length: 16 }, (_, i) => i * 17));
    expect(make(5).slice(10)).toBe(Array.from({ length: 16 }, (_, i) => ENC.charAt((i * 17) % 32)).join(''));
  });

  it.each([
    { name: 'plain increment', digits: [], first: '0000000000000000', second: '0000000000000001' },
    { name: 'carry out of a Z', digits: [...Array(14).fill(0), 3, 31], first: '00000000000000' + '3Z', second: '00000000000000' + '40' },
    { name: 'all Z wraps to zeros', digits: Array(16).fill(31), first: 'Z'.repeat(16), second: '0'.repeat(16) },
  ])('increments the random part within one millisecond: $name', ({ digits, first, second }) => {
    const make = createUlidGenerator(fixedBytes(...digits));
    const a = make(1000);
    const b = make(1000);
    expect(a.slice(10)).toBe(first);
    expect(b.slice(10)).toBe(second);
    expect(b.slice(0, 10)).toBe(a.slice(0, 10));
  });

  it('sorts as strings in generation order, within and across milliseconds', () => {
    const times = [5, 5, 5, 6, 6, 1000, 1000, 2 ** 40];
    const ids = times.map((t) => ulid(t));
    expect([...ids].sort()).toEqual(ids);
  });

  it('draws a fresh random part when the clock moves backwards', () => {
    let calls = 0;
    const make = createUlidGenerator((length) => {
      calls++;
      return new Uint8Array(length);
    });
    make(2000);
    make(1000);
    expect(calls).toBe(2);
  });
});
