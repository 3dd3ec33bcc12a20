import { beforeEach, describe, expect, it } from 'vitest';
import { installLocalStorage } from '../app/testing/localStorage';
import { advancedClock, lowerDamageFloor } from './cursor';
import { heavyJournal, shouldFold } from './fold';
import { RECEIPT_PREFIX, rememberAcceptance, stateReceipt, wasAccepted } from './receipts';

describe('cursor rules', () => {
  it.each([
    [10, 20, undefined, 20],
    [10, 20, 15, 14],
    [10, 20, 11, 10],
    [10, 5, undefined, 10],
    [0, 3, 1, 0],
  ])('advancedClock(%s, %s, %s) = %s', (current, proposed, floor, expected) => {
    expect(advancedClock(current, proposed, floor)).toBe(expected);
  });

  it.each([
    [undefined, 7, 7],
    [7, 9, 7],
    [7, 3, 3],
  ])('lowerDamageFloor(%s, %s) = %s', (current, clock, expected) => {
    expect(lowerDamageFloor(current, clock)).toBe(expected);
  });
});

describe('fold rules', () => {
  const MiB = 1_048_576;
  it.each([
    [{ count: 1, bytes: 5 * MiB }, false],
    [{ count: 2, bytes: MiB }, true],
    [{ count: 2, bytes: MiB - 1 }, false],
    [{ count: 64, bytes: 0 }, true],
    [{ count: 63, bytes: 10 }, false],
    [{ count: 64, bytes: -1 }, false],
    [{ count: 64.5, bytes: 0 }, false],
    [undefined, false],
  ])('heavyJournal(%j) = %s', (journal, expected) => {
    expect(heavyJournal(journal)).toBe(expected);
  });

  const now = 10_000_000;
  it.each([
    ['not loaded, 500 updates', { loaded: false, sinceSnapshot: 500, reconnected: true, now, lastFoldAt: 0 }, false],
    ['200 updates without a reconnection', { loaded: true, sinceSnapshot: 200, reconnected: false, now, lastFoldAt: now }, true],
    ['199 updates without a reconnection', { loaded: true, sinceSnapshot: 199, reconnected: false, now, lastFoldAt: 0 }, false],
    ['reconnected, never folded', { loaded: true, sinceSnapshot: 0, reconnected: true, now, lastFoldAt: 0 }, true],
    ['reconnected 4 minutes after a fold', { loaded: true, sinceSnapshot: 3, reconnected: true, now, lastFoldAt: now - 240_000 }, false],
    ['reconnected 5 minutes after a fold', { loaded: true, sinceSnapshot: 3, reconnected: true, now, lastFoldAt: now - 300_000 }, true],
  ])('shouldFold: %s', (_name, state, expected) => {
    expect(shouldFold(state)).toBe(expected);
  });
});

describe('state receipts', () => {
  let storage: ReturnType<typeof installLocalStorage>;
  beforeEach(() => {
    storage = installLocalStorage();
  });
  const bytes = new Uint8Array([1, 2, 3]);

  it('is keyed by a hash of server, token and document and never stores the token', async () => {
    const receipt = (await stateReceipt('ws://h', 'secret-token', 'doc', bytes))!;
    expect(receipt.key).toMatch(new RegExp(`^${RECEIPT_PREFIX}[0-9a-f]{64}$`));
    expect(receipt.digest).toMatch(/^[0-9a-f]{64}$/);
    rememberAcceptance(receipt, 12);
    expect(JSON.stringify([...Array(storage.length).keys()].map((i) => [storage.key(i), storage.getItem(storage.key(i)!)]))).not.toContain('secret-token');
  });

  it.each([
    [0, false],
    [1.5, false],
    [-3, false],
    [12, true],
  ])('remembered with clock %s is stored: %s', async (clock, stored) => {
    const receipt = (await stateReceipt('ws://h', 't', 'doc', bytes))!;
    rememberAcceptance(receipt, clock);
    expect(storage.getItem(receipt.key) !== null).toBe(stored);
  });

  it('matches only the same bytes, token and a server clock at or above the stored one', async () => {
    const receipt = (await stateReceipt('ws://h', 't', 'doc', bytes))!;
    rememberAcceptance(receipt, 12);
    expect(wasAccepted(receipt, 12)).toBe(true);
    expect(wasAccepted(receipt, 30)).toBe(true);
    expect(wasAccepted(receipt, 11)).toBe(false);
    expect(wasAccepted(await stateReceipt('ws://h', 't', 'doc', new Uint8Array([1, 2, 4])), 30)).toBe(false);
    expect(wasAccepted(await stateReceipt('ws://h', 'other', 'doc', bytes), 30)).toBe(false);
    expect(wasAccepted(null, 30)).toBe(false);
    storage.setItem(receipt.key, '{broken');
    expect(wasAccepted(receipt, 30)).toBe(false);
    storage.setItem(receipt.key, JSON.stringify({ digest: receipt.digest, clock: '12' }));
    expect(wasAccepted(receipt, 30)).toBe(false);
  });
});
