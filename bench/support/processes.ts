// Reading the shell's processes from /proc, for start times and memory.
import { readFileSync } from 'node:fs';
import type { ShellHarness } from '../../tests/e2e/support/shell';

export function residentKiB(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
}

/** When a process started, in milliseconds since the epoch (to the kernel's 10 ms tick). */
export function processStartEpochMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  // The boot time in /proc/stat is whole seconds; the uptime is finer.
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (uptimeSeconds - startTicks / 100) * 1000;
}

export function processName(pid: number): string {
  return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

/** The shell just started (an earlier one may still be on its way out). */
export function newestShellPid(harness: ShellHarness): number {
  const shells = harness.shellPids().filter((pid) => processName(pid) === 'zeku');
  if (shells.length === 0) throw new Error('no running shell');
  return shells.reduce((a, b) => (processStartEpochMs(a) >= processStartEpochMs(b) ? a : b));
}
