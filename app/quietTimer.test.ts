import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QuietTimer } from './quietTimer';

describe('QuietTimer', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // Pokes at the given times (ms); the times at which the work ran, up to 5 s.
  it.each([
    { pokes: [0], runs: [400] },
    { pokes: [0, 100, 200, 399], runs: [799] },
    { pokes: [0, 100, 500], runs: [500, 900] },
    { pokes: [0, 450], runs: [400, 850] },
    { pokes: [0, 399, 400, 1000, 1390], runs: [800, 1790] },
  ])('runs 400 ms after the last of the pokes $pokes', async ({ pokes, runs }) => {
    const started = Date.now();
    const ran: number[] = [];
    const timer = new QuietTimer(400, () => ran.push(Date.now() - started));
    for (const at of pokes) {
      await vi.advanceTimersByTimeAsync(at - (Date.now() - started));
      timer.poke();
    }
    await vi.advanceTimersByTimeAsync(5000 - (Date.now() - started));
    expect(ran).toEqual(runs);
    expect(timer.pending).toBe(false);
  });

  it('runs on time when the wall clock is set back meanwhile', async () => {
    let ran = 0;
    const timer = new QuietTimer(400, () => ran++);
    timer.poke();
    vi.setSystemTime(Date.now() - 3_600_000);
    await vi.advanceTimersByTimeAsync(400);
    expect(ran).toBe(1);
  });

  it('keeps a single timer however often it is poked', () => {
    const set = vi.spyOn(globalThis, 'setTimeout');
    const timer = new QuietTimer(400, () => undefined);
    for (let i = 0; i < 50; i++) {
      timer.poke();
      vi.advanceTimersByTime(5);
    }
    expect(set).toHaveBeenCalledTimes(1);
    set.mockRestore();
  });

  it('flush runs pending work at once and only once; cancel drops it', () => {
    const run = vi.fn();
    const timer = new QuietTimer(400, run);
    timer.flush();
    expect(run).not.toHaveBeenCalled();
    timer.poke();
    timer.flush();
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledTimes(1);
    timer.poke();
    timer.cancel();
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledTimes(1);
    expect(timer.pending).toBe(false);
  });
});
