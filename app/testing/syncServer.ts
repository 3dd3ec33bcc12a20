// The real sync server as a child process on a free loopback port, for tests and benchmarks. It
// is started the same way any tool would start it: `zeku-sync-server --listen --data --token-file`.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync, cpSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const SERVER_BIN = resolve(import.meta.dirname, '../../build/server/zeku-sync-server');
/** The same server built for client tests, with a switch that makes catch-up reads fail on demand. */
export const FAULTS_SERVER_BIN = resolve(import.meta.dirname, '../../build/server/zeku-sync-server-faults');

export interface RunningServer {
  readonly port: number;
  readonly url: string;
  readonly token: string;
  readonly dataDir: string;
  readonly output: () => string;
  readonly running: boolean;
  /** The process id of the running server (0 when stopped). */
  readonly pid: number;
  /** SIGTERM (clean) or SIGKILL; resolves when the process has exited. */
  stop(signal?: NodeJS.Signals): Promise<void>;
  /** Starts again on the same port and data folder. */
  restart(): Promise<void>;
  /** Only with `readFaults`: one letter per coming catch-up read, "f" fails it ("ff" fails two). */
  failReads(plan: string): void;
  /** Copies the data folder (server stopped) for a later `restoreData`. */
  copyData(to: string): void;
  restoreData(from: string): void;
  cleanup(): Promise<void>;
}

export interface ServerOptions {
  maxUpdateBytes?: number;
  quotaBytes?: number;
  /** Unsent bytes one connection may hold; a catch-up goes out in pages of a quarter of it. */
  maxQueuedBytes?: number;
  /** Starts the build whose catch-up reads can be made to fail (`failReads`). */
  readFaults?: boolean;
  tokens?: string[];
}

function ready(child: ChildProcess, log: { text: string }): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const timer = setTimeout(() => reject(new Error(`sync server did not start:\n${log.text}`)), 10_000);
    const onData = (chunk: Buffer) => {
      log.text += chunk.toString();
      const match = /ready on [^\n]*:(\d+)\n/.exec(log.text);
      if (match) {
        clearTimeout(timer);
        resolvePort(Number(match[1]));
      }
    };
    child.stdout!.on('data', onData);
    child.stderr!.on('data', (chunk: Buffer) => {
      log.text += chunk.toString();
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`sync server exited with ${code}:\n${log.text}`));
    });
  });
}

export async function startSyncServer(options: ServerOptions = {}): Promise<RunningServer> {
  const binary = options.readFaults ? FAULTS_SERVER_BIN : SERVER_BIN;
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run "make server" first`);
  const root = mkdtempSync(join(tmpdir(), 'zeku-sync-'));
  const dataDir = join(root, 'data');
  const tokenFile = join(root, 'tokens');
  const readPlan = join(root, 'read-plan');
  const tokens = options.tokens ?? ['test-token-' + Math.random().toString(36).slice(2)];
  writeFileSync(tokenFile, tokens.join('\n') + '\n');
  const log = { text: '' };
  let child: ChildProcess | null = null;
  let port = 0;
  const launch = async () => {
    const args = ['--listen', `127.0.0.1:${port}`, '--data', dataDir, '--token-file', tokenFile];
    if (options.maxUpdateBytes) args.push('--max-update-bytes', String(options.maxUpdateBytes));
    if (options.quotaBytes) args.push('--quota-bytes', String(options.quotaBytes));
    if (options.maxQueuedBytes) args.push('--max-queued-bytes', String(options.maxQueuedBytes));
    if (options.readFaults) args.push('--fail-reads-file', readPlan);
    child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    port = await ready(child, log);
  };
  await launch();
  const stop = async (signal: NodeJS.Signals = 'SIGTERM') => {
    const running = child;
    child = null;
    if (!running || running.exitCode !== null) return;
    const exited = new Promise<void>((done) => running.once('exit', () => done()));
    running.kill(signal);
    await exited;
  };
  return {
    get port() {
      return port;
    },
    get url() {
      return `ws://127.0.0.1:${port}/sync`;
    },
    get running() {
      return child !== null;
    },
    get pid() {
      return (child as ChildProcess | null)?.pid ?? 0;
    },
    token: tokens[0]!,
    dataDir,
    output: () => log.text,
    stop,
    restart: launch,
    failReads: (plan) => {
      if (!options.readFaults) throw new Error('this server was started without read faults');
      if (plan === '') rmSync(readPlan, { force: true });
      else writeFileSync(readPlan, plan);
    },
    copyData: (to) => cpSync(dataDir, to, { recursive: true }),
    restoreData: (from) => {
      rmSync(dataDir, { recursive: true, force: true });
      cpSync(from, dataDir, { recursive: true });
    },
    cleanup: async () => {
      await stop('SIGKILL');
      rmSync(root, { recursive: true, force: true });
    },
  };
}

/** Every document name and payload the server holds, read with Python's SQLite module. */
export function dumpServerDatabase(dataDir: string): { docs: string[]; payloads: Buffer[] } {
  const script = [
    'import sqlite3, json, sys, base64',
    'db = sqlite3.connect(sys.argv[1])',
    'docs = sorted({r[0] for r in db.execute("SELECT doc FROM docs UNION SELECT doc FROM journal")})',
    'payloads = [base64.b64encode(r[0]).decode() for r in db.execute("SELECT payload FROM journal UNION ALL SELECT snapshot FROM docs WHERE snapshot IS NOT NULL")]',
    'print(json.dumps({"docs": docs, "payloads": payloads}))',
  ].join('\n');
  const result = spawnSync('python3', ['-c', script, join(dataDir, 'zeku-sync.sqlite3')], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`could not read the server database: ${result.stderr}`);
  const parsed = JSON.parse(result.stdout) as { docs: string[]; payloads: string[] };
  return { docs: parsed.docs, payloads: parsed.payloads.map((p) => Buffer.from(p, 'base64')) };
}
