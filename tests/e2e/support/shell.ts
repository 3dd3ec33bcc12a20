// The real shell, started by WebKitWebDriver on a private display and driven over the WebDriver
// protocol with plain HTTP. Each session is one start of the application.
import { spawn, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll } from 'vitest';
import { createServer } from 'node:net';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startSessionBus, startVirtualDisplay, stopProcess, type SessionBus, type VirtualDisplay } from './display';

import { PLAIN_INSTALLATION_SCRIPT } from './workspace';

export const SHELL_BINARY = resolve('build/shell/zeku');
/** The shell with the test build of the interface (and its test hook) embedded: `make shell-e2e`. */
export const TEST_SHELL_BINARY = resolve('build/shell-e2e/zeku');

/** The WebDriver code of the Enter key. */
export const ENTER_KEY = '\uE007';
/** The WebDriver code of the left Control key. */
export const CONTROL_KEY = '\uE009';

async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => (typeof address === 'object' && address ? resolvePort(address.port) : reject(new Error('no port'))));
    });
  });
}

/** A display, a driver and a private home for the shell's data; sessions are starts of the app. */
export class ShellHarness {
  private constructor(
    readonly display: VirtualDisplay,
    private readonly bus: SessionBus,
    private readonly driver: ChildProcess,
    private readonly base: string,
    /** XDG_DATA_HOME of every shell this harness starts. */
    readonly dataHome: string,
    private readonly binary: string,
  ) {}

  /** `binary` is the shell every session starts: the shipped one unless told otherwise. */
  static async start(binary: string = SHELL_BINARY): Promise<ShellHarness> {
    const display = await startVirtualDisplay();
    const bus = await startSessionBus();
    const home = mkdtempSync(join(tmpdir(), 'zeku-shell-'));
    // Mesa and GLib create only the last level of these, and complain otherwise.
    for (const dir of ['data', 'cache', 'config']) mkdirSync(join(home, dir));
    installStandInBrowser(home);
    const port = await freePort();
    // The shell inherits the driver's environment: this is how its data folder is chosen.
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      stdio: ['ignore', 'ignore', 'inherit'],
      env: {
        ...process.env,
        DISPLAY: display.name,
        DBUS_SESSION_BUS_ADDRESS: bus.address,
        HOME: home,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CACHE_HOME: join(home, 'cache'),
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_RUNTIME_DIR: home,
        // Read only by the test build of the shell (make shell-e2e): see answerPathDialog.
        ZEKU_TEST_PATH_ANSWER_FILE: join(home, PATH_ANSWER),
        GDK_BACKEND: 'x11',
        WAYLAND_DISPLAY: '',
        NO_AT_BRIDGE: '1',
      },
    });
    const harness = new ShellHarness(display, bus, driver, `http://127.0.0.1:${port}`, join(home, 'data'), binary);
    await harness.waitForDriver();
    return harness;
  }

  private async waitForDriver(): Promise<void> {
    const deadline = Date.now() + 10_000;
    while (Date.now() < deadline) {
      try {
        const response = await fetch(`${this.base}/status`);
        if (response.ok) return;
      } catch {
        // not listening yet
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('WebKitWebDriver did not start');
  }

  /** Starts the application; it is running with its interface loaded when this resolves. */
  async launch(extraArgs: string[] = []): Promise<ShellSession> {
    await this.waitForShellsToEnd();
    const body = {
      capabilities: {
        alwaysMatch: {
          browserName: 'Zeku',
          'webkitgtk:browserOptions': { binary: this.binary, args: ['--automation', ...extraArgs] },
        },
      },
    };
    // Without automation the request would hang forever, so it always has a time-out; a start on
    // two busy cores can take well over ten seconds.
    const reply = (await request(`${this.base}/session`, 'POST', body, 60_000)) as { sessionId: string };
    const session = new ShellSession(this.base, reply.sessionId);
    try {
      await session.waitForInterface();
    } catch (error) {
      // The driver holds one session at a time: one left open would refuse every later start.
      await session.close();
      throw error;
    }
    return session;
  }

  /** Starts the application, runs `body` with it, and closes it whatever happens. */
  async withSession(body: (session: ShellSession) => Promise<void>, extraArgs: string[] = []): Promise<void> {
    const session = await this.launch(extraArgs);
    try {
      await body(session);
    } finally {
      await session.close();
    }
  }

  /** The shell's own data folder. */
  get shellDataDir(): string {
    return join(this.dataHome, 'app.zeku.desktop');
  }

  /**
   * What the next native path dialog of the test build answers, in place of a person: the path,
   * or a cancel for null. Everything after the dialog runs as it does for a person.
   */
  answerPathDialog(answer: string | null): void {
    writeFileSync(this.pathAnswerFile, answer ?? '');
  }

  /** Whether a dialog has taken the answer set up (each answer serves one dialog). */
  pathDialogAnswered(): boolean {
    return !existsSync(this.pathAnswerFile);
  }

  private get pathAnswerFile(): string {
    return join(this.dataHome, '..', PATH_ANSWER);
  }

  /** Every address the shell handed to the system's browser so far. */
  openedAddresses(): string[] {
    const log = join(this.dataHome, '..', OPENED_LOG);
    return existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
  }

  /**
   * A closed session's shell may still be writing its storage; the next start would share its
   * data folder with it, so it waits, and a shell that never ends is ended for certain.
   */
  private async waitForShellsToEnd(graceMs = 20_000): Promise<void> {
    const deadline = Date.now() + graceMs;
    while (this.shellPids().length > 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    for (const pid of this.shellPids()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // it ended meanwhile
      }
    }
  }

  /** Process ids of the running shells (the driver's children). */
  shellPids(): number[] {
    return childPids(this.driver.pid!);
  }

  async close(): Promise<void> {
    await stopProcess(this.driver);
    await this.bus.close();
    await this.display.close();
    // A web process that is still going down may write its shader cache while the folder goes.
    rmSync(this.dataHome.replace(/\/data$/, ''), { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

/** A harness started before the tests of the calling file and closed after them. */
export function shellHarnessForFile(): {
  readonly harness: ShellHarness;
  withShell(body: (session: ShellSession) => Promise<void>): Promise<void>;
} {
  let started: ShellHarness | undefined;
  beforeAll(async () => {
    started = await ShellHarness.start();
  });
  afterAll(async () => {
    await started?.close();
  });
  const harness = (): ShellHarness => {
    if (!started) throw new Error('the shell harness has not started');
    return started;
  };
  return {
    get harness() {
      return harness();
    },
    withShell: (body) => harness().withSession(body),
  };
}

const OPENED_LOG = 'opened-addresses.log';
const PATH_ANSWER = 'path-dialog-answer';

/** The system browser of the private home: it only writes down the address it was given. */
function installStandInBrowser(home: string): void {
  const applications = join(home, 'data', 'applications');
  mkdirSync(applications, { recursive: true });
  const script = join(home, 'stand-in-browser.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(home, OPENED_LOG)}'\n`, { mode: 0o755 });
  writeFileSync(
    join(applications, 'stand-in-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n',
  );
  writeFileSync(
    join(home, 'config', 'mimeapps.list'),
    '[Default Applications]\n' +
      ['http', 'https', 'mailto'].map((scheme) => `x-scheme-handler/${scheme}=stand-in-browser.desktop\n`).join(''),
  );
}

/** Direct children of a process, read from /proc. */
export function childPids(pid: number): number[] {
  const children: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The state and the parent id are the fields after the parenthesised command name; an
      // ended child its parent has not reaped yet is no longer running.
      const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(parent) === pid && state !== 'Z') children.push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  return children;
}

async function request(url: string, method: string, body: unknown, timeoutMs = 15_000): Promise<unknown> {
  const response = await fetch(url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const json = (await response.json()) as { value: unknown };
  if (!response.ok) {
    const error = json.value as { error?: string; message?: string };
    throw new Error(`WebDriver ${method} ${url}: ${error?.error ?? response.status}: ${error?.message ?? ''}`);
  }
  return json.value;
}

/** The outcome of a command sent from the page: its result, or the text it was rejected with. */
/** Polls until the probe gives something other than null or false. */
export async function waitFor<T>(probe: () => Promise<T | null | false>, timeoutMs = 10_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value !== null && value !== false) return value;
    if (Date.now() > deadline) throw new Error('the shell did not reach the expected state');
    await new Promise((r) => setTimeout(r, 100));
  }
}

export type CommandOutcome = { ok: true; value: unknown } | { ok: false; error: string };

export class ShellSession {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private url(path: string): string {
    return `${this.base}/session/${this.id}${path}`;
  }

  get(path: string): Promise<unknown> {
    return request(this.url(path), 'GET', undefined);
  }

  /** The WebDriver handles of the application's windows. */
  async windowHandles(): Promise<string[]> {
    return (await this.get('/window/handles')) as string[];
  }

  /** Makes later scripts and commands run in that window. */
  async switchToWindow(handle: string): Promise<void> {
    await request(this.url('/window'), 'POST', { handle });
  }

  /** Makes later scripts run in the frame of the iframe matching `selector` (in the current frame). */
  async switchToFrame(selector: string): Promise<void> {
    const element = await this.findElement(selector);
    await request(this.url('/frame'), 'POST', { id: element });
  }

  /** Back to the top frame. */
  async switchToTopFrame(): Promise<void> {
    await request(this.url('/frame'), 'POST', { id: null });
  }

  private async findElement(selector: string): Promise<Record<string, string>> {
    return (await request(this.url('/element'), 'POST', { using: 'css selector', value: selector })) as Record<string, string>;
  }

  /** Runs a script in the page; `arguments` holds `args`, and its return value comes back. */
  async execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await request(this.url('/execute/sync'), 'POST', { script, args })) as T;
  }

  /** Runs an asynchronous script: it must call the last argument with its result. */
  async executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await request(this.url('/execute/async'), 'POST', { script, args }, 30_000)) as T;
  }

  /** Sends one command over the page's channel to the shell, exactly as the interface does. */
  command(name: string, args: Record<string, unknown> = {}): Promise<CommandOutcome> {
    return this.executeAsync<CommandOutcome>(
      `const [name, args, done] = arguments;
       window.webkit.messageHandlers.zeku.postMessage({ cmd: name, args }).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));`,
      [name, args],
    );
  }

  async waitForInterface(): Promise<void> {
    const deadline = Date.now() + 30_000;
    while (Date.now() < deadline) {
      const ready = await this.execute<boolean>(
        `return document.readyState === 'complete' && !!document.querySelector('#root > *');`,
      ).catch(() => false);
      if (ready) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('the interface did not load in the shell');
  }

  /** The first element matching the selector, waiting up to the time-out for it to appear. */
  async find(selector: string, timeoutMs = 10_000): Promise<string> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        const found = (await request(this.url('/element'), 'POST', { using: 'css selector', value: selector })) as Record<string, string>;
        return Object.values(found)[0]!;
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }

  /**
   * Waits for the workspace. A fresh data folder shows the first run; workspace tests then set the
   * installation up with a plain first space (see PLAIN_INSTALLATION_SCRIPT) and reload.
   */
  async openWorkspace(): Promise<void> {
    await this.find('[data-testid="workspace"], [data-testid="first-run"]');
    const fresh = await this.execute<boolean>('return !!document.querySelector(\'[data-testid="first-run"]\');');
    if (fresh) await this.execute(`${PLAIN_INSTALLATION_SCRIPT} location.reload();`);
    await this.find('[data-testid="workspace"]');
  }

  /** Clicks the element as a pointer would. */
  async click(selector: string): Promise<void> {
    await request(this.url(`/element/${await this.find(selector)}/click`), 'POST', {});
  }

  /** Types into the element as a keyboard would; a line break is a press of Enter. */
  async type(selector: string, text: string): Promise<void> {
    await request(this.url(`/element/${await this.find(selector)}/value`), 'POST', { text: text.replaceAll('\n', ENTER_KEY) });
  }

  /**
   * Presses the keys together and lets them go in reverse order, as a person's chord would, into
   * whatever has the focus (WebDriver key codes, such as CONTROL_KEY, or plain characters).
   */
  async pressChord(...keys: string[]): Promise<void> {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await request(this.url('/actions'), 'POST', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] });
    await request(this.url('/actions'), 'DELETE', undefined);
  }

  /** A PNG picture of the window's web view, base64-encoded. */
  async screenshot(): Promise<string> {
    return (await this.get('/screenshot')) as string;
  }

  /** Ends the session, which closes the application. */
  async close(): Promise<void> {
    await request(this.url(''), 'DELETE', undefined).catch(() => undefined);
  }
}
