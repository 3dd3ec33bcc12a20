// A private Xvfb display for tests and benchmarks that start the real shell.
import { spawn, type ChildProcess } from 'node:child_process';
import type { Readable } from 'node:stream';

/** The first line a starting helper process writes to `stream`: how it says it is ready. */
function firstLine(child: ChildProcess, stream: Readable, name: string): Promise<string> {
  return new Promise<string>((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${name} did not start within 10 s`)), 10_000);
    stream.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.trim());
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${name} exited with status ${code}`));
    });
  });
}

export interface VirtualDisplay {
  /** The value for DISPLAY, e.g. ":42". */
  name: string;
  close(): Promise<void>;
}

export async function startVirtualDisplay(): Promise<VirtualDisplay> {
  // -displayfd makes Xvfb pick a free display and tell us which one once it accepts clients.
  const xvfb: ChildProcess = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await firstLine(xvfb, xvfb.stdio[3] as Readable, 'Xvfb');
  return {
    name: `:${number}`,
    close: () => stopProcess(xvfb),
  };
}

/** Ends a child process, first politely, then for certain. */
export async function stopProcess(child: ChildProcess, graceMs = 3000): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
}

export interface SessionBus {
  /** The value for DBUS_SESSION_BUS_ADDRESS. */
  address: string;
  close(): Promise<void>;
}

/**
 * A private session bus, as every desktop session has one. Without it GLib starts a bus of its
 * own for each process that asks, which a real desktop never pays for.
 */
export async function startSessionBus(): Promise<SessionBus> {
  // Its only complaint in a sandbox is the descriptor limit it may not raise; a real failure
  // shows as the daemon exiting.
  const daemon: ChildProcess = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await firstLine(daemon, daemon.stdout!, 'dbus-daemon');
  return { address, close: () => stopProcess(daemon) };
}
