// A debounce for work that follows every keystroke: it runs once the given quiet time has passed
// since the last poke. A poke only notes the time; the one pending timer, when it fires early,
// waits again for the rest. Clearing and setting a timer on each keystroke cost more than the
// work it guarded. Times come from the monotonic clock: a wall clock set back would otherwise
// hold the work back by as much.

export class QuietTimer {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastPoke = 0;

  constructor(
    private readonly quietMs: number,
    private readonly run: () => void,
  ) {}

  /** Something changed: the work runs `quietMs` after the last such call. */
  poke(): void {
    this.lastPoke = performance.now();
    if (this.timer === null) this.timer = setTimeout(this.fire, this.quietMs);
  }

  get pending(): boolean {
    return this.timer !== null;
  }

  /** Runs the pending work now, if any. */
  flush(): void {
    if (this.timer === null) return;
    this.cancel();
    this.run();
  }

  /** Drops the pending work. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private readonly fire = () => {
    const quiet = performance.now() - this.lastPoke;
    if (quiet < this.quietMs) {
      this.timer = setTimeout(this.fire, this.quietMs - quiet);
      return;
    }
    this.timer = null;
    this.run();
  };
}
