// Start-up milestones, for the benchmarks' breakdown of where a start goes.
export function startMark(step: string): void {
  if (typeof performance !== 'undefined') performance.mark(`zeku:start:${step}`);
}
