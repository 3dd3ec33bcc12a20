import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installLocalStorage } from '../testing/localStorage';
import { idleLockDecision, noteActivity, noteVisibility, startIdleLock } from './idleLock';

beforeEach(() => {
  installLocalStorage();
});

async function load() {
  vi.resetModules();
  return import('./appLock');
}

describe('app PIN', () => {
  test('with no PIN set, no four digits match', async () => {
    const lock = await load();
    expect(lock.appPinSet()).toBe(false);
    for (const pin of ['0000', '1234', '9999', '']) expect(await lock.appPinMatches(pin)).toBe(false);
  });

  test('only a salted hash is stored; the right PIN matches, others do not, and removing it tells subscribers', async () => {
    const lock = await load();
    const heard = vi.fn();
    lock.subscribeAppLock(heard);
    expect(await lock.setAppPin('4821')).toBe(true);
    const stored = JSON.parse(localStorage.getItem('zeku:appPin')!);
    expect(stored.salt).toMatch(/^[0-9a-f]{16}$/);
    expect(stored.hash).toMatch(/^[0-9a-f]{64}$/);
    const expected = Buffer.from(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(`${stored.salt}:4821`))).toString('hex');
    expect(stored.hash).toBe(expected);
    expect(localStorage.getItem('zeku:appPin')).not.toContain('4821');
    expect(await lock.appPinMatches('4821')).toBe(true);
    expect(await lock.appPinMatches('4822')).toBe(false);
    lock.clearAppPin();
    expect(await lock.appPinMatches('4821')).toBe(false);
    expect(heard).toHaveBeenCalledTimes(2);
  });

  test.each(['123', '12345', '12a4', ' 1234'])('"%s" is not a PIN', async (pin) => {
    const lock = await load();
    expect(await lock.setAppPin(pin)).toBe(false);
    expect(lock.appPinSet()).toBe(false);
  });

  test('an unreadable stored PIN matches nothing', async () => {
    localStorage.setItem('zeku:appPin', '{not json');
    const lock = await load();
    expect(await lock.appPinMatches('1234')).toBe(false);
  });

  test.each([
    ['broken JSON', '{not json'],
    ['no hash', '{"salt":"0011223344556677"}'],
    ['a hash of the wrong shape', '{"salt":"0011223344556677","hash":"abc"}'],
    ['a number', '42'],
  ])('a stored PIN with %s is no PIN: no lock, removed once, reported once per run', async (_case, raw) => {
    localStorage.setItem('zeku:appPin', raw);
    const lock = await load();
    const heard = vi.fn();
    lock.subscribeAppLock(heard);
    expect(lock.appPinSet()).toBe(false);
    expect(lock.discardUnreadablePin()).toBe(true);
    expect(localStorage.getItem('zeku:appPin')).toBeNull();
    expect(heard).toHaveBeenCalledTimes(1);
    localStorage.setItem('zeku:appPin', raw);
    expect(lock.discardUnreadablePin()).toBe(false);
    expect(lock.appPinSet()).toBe(false);
    // A new PIN works as ever.
    expect(await lock.setAppPin('2468')).toBe(true);
    expect(lock.appPinSet()).toBe(true);
    expect(lock.discardUnreadablePin()).toBe(false);
    expect(await lock.appPinMatches('2468')).toBe(true);
  });

  test.each([
    [null, 120_000],
    ['60000', 60_000],
    ['1800000', 1_800_000],
    ['90000', 120_000],
    ['soon', 120_000],
  ])('a stored idle value %s reads as %s ms', async (stored, expected) => {
    if (stored !== null) localStorage.setItem('zeku:appLockIdle', stored);
    const lock = await load();
    expect(lock.idleTimeout()).toBe(expected);
  });
});

describe('idle rule', () => {
  const MINUTE = 60_000;
  const TIMEOUT = 2 * MINUTE;

  test('time in the background counts: back after five minutes away, the lock shows at once', () => {
    let state = startIdleLock(0, false);
    state = noteVisibility(state, true);
    expect(idleLockDecision(state, MINUTE, TIMEOUT)).toEqual({ kind: 'sleep' });
    state = noteVisibility(state, false);
    expect(idleLockDecision(state, 6 * MINUTE, TIMEOUT)).toEqual({ kind: 'lock' });
  });

  test('back after thirty seconds: the lock comes two minutes after the last action, not after the return', () => {
    let state = startIdleLock(0, false);
    state = noteVisibility(state, true);
    state = noteVisibility(state, false);
    expect(idleLockDecision(state, MINUTE + 30_000, TIMEOUT)).toEqual({ kind: 'wait', ms: 30_000 });
    expect(idleLockDecision(state, TIMEOUT, TIMEOUT)).toEqual({ kind: 'lock' });
  });

  test('an action restarts the count', () => {
    let state = startIdleLock(0, false);
    state = noteActivity(state, 100_000);
    expect(idleLockDecision(state, 200_000, TIMEOUT)).toEqual({ kind: 'wait', ms: 20_000 });
  });
});
