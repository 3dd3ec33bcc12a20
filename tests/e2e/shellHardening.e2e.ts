// The real shell under attack from inside its own page: frames that try the command channel, a
// file read that never ends, a program end while the page is busy, navigations made by script.
import { describe, expect, test } from 'vitest';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, realpathSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { shellHarnessForFile } from './support/shell';

const suite = shellHarnessForFile();
const { withShell } = suite;

/** A folder on the shell's approved list, as if chosen in the native picker in an earlier run. */
function approvedFolder(): string {
  const folder = realpathSync(mkdtempSync(join(tmpdir(), 'zeku-approved-')));
  mkdirSync(suite.harness.shellDataDir, { recursive: true });
  writeFileSync(join(suite.harness.shellDataDir, 'backup-folders.json'), JSON.stringify([folder]));
  return folder;
}

/**
 * Everything a frame could try to reach the shell with: its own channel, the parent's channel
 * and the bridge's event. Each try asks to retitle the window; what the frame sees comes back.
 */
const TRY_EVERY_WAY = `
  const done = arguments[arguments.length - 1];
  const message = { cmd: 'window.set_title', args: { title: 'taken over' } };
  const tries = {};
  const attempt = async (name, send) => {
    try {
      await Promise.race([send(), new Promise((_, no) => setTimeout(() => no(new Error('no answer')), 1000))]);
      tries[name] = 'answered';
    } catch (error) {
      tries[name] = 'refused: ' + (error && error.name);
    }
  };
  (async () => {
    await attempt('own channel', () => window.webkit.messageHandlers.zeku.postMessage(message));
    await attempt('bridge event', () => new Promise((resolve) => {
      window.addEventListener('zeku-bridge-reply', resolve, { once: true });
      window.dispatchEvent(new CustomEvent('zeku-bridge-request', { detail: JSON.stringify({ id: 1, text: JSON.stringify(message) }) }));
    }));
    await attempt('parent channel', () => window.parent.webkit.messageHandlers.zeku.postMessage(message));
    done({ origin: self.origin, address: location.href, channel: typeof window.webkit, tries });
  })();`;

describe('the command channel', () => {
  test('answers only the top frame of the application: no iframe of any kind reaches it on its own', async () => {
    const server: Server = createServer((_, response) => response.end('<!doctype html><p>foreign</p>'));
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const port = (server.address() as { port: number }).port;
    try {
      await withShell(async (shell) => {
        await shell.executeAsync(
          `const [port, done] = arguments;
           const frames = {
             same: { src: '/index.html' },
             sandboxed: { srcdoc: '<p>sandboxed</p>', sandbox: 'allow-scripts' },
             sandboxedApp: { src: '/index.html', sandbox: 'allow-scripts' },
             foreign: { src: 'http://127.0.0.1:' + port + '/' },
           };
           let pending = Object.keys(frames).length;
           for (const [id, attributes] of Object.entries(frames)) {
             const frame = document.createElement('iframe');
             frame.id = id;
             for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
             frame.onload = () => { if (--pending === 0) done(); };
             document.body.append(frame);
           }
           setTimeout(done, 5000);`,
          [port],
        );
        const seen: Record<string, unknown> = {};
        for (const id of ['same', 'sandboxed', 'sandboxedApp', 'foreign']) {
          await shell.switchToFrame(`#${id}`);
          seen[id] = await shell.executeAsync(TRY_EVERY_WAY);
          await shell.switchToTopFrame();
        }
        const refusedOnItsOwn = { 'own channel': 'refused: TypeError', 'bridge event': 'refused: Error' };
        expect(seen.same).toMatchObject({ origin: 'zeku://app', channel: 'undefined', tries: refusedOnItsOwn });
        for (const id of ['sandboxed', 'sandboxedApp']) {
          expect([id, seen[id]]).toMatchObject([
            id,
            { channel: 'undefined', tries: { ...refusedOnItsOwn, 'parent channel': 'refused: SecurityError' } },
          ]);
        }
        expect(seen.sandboxed).toMatchObject({ origin: 'null', address: 'about:blank' });
        expect(seen.sandboxedApp).toMatchObject({ origin: 'null', address: 'zeku://app/index.html' });
        // The policy keeps a foreign page out of any frame; the frame stays an empty page of ours.
        expect(seen.foreign).toMatchObject({ address: 'about:blank', channel: 'undefined', tries: refusedOnItsOwn });
        // A frame of our own origin is our own page: reaching into its parent is reaching into ours.
        expect((seen.same as { tries: Record<string, string> }).tries['parent channel']).toBe('answered');
        await shell.command('window.set_title', { title: 'Zeku' });
        expect(await shell.command('window.title')).toEqual({ ok: true, value: 'Zeku' });
      });
    } finally {
      server.close();
    }
  });

  test('a message too deep or not JSON is refused with a clear error', async () => {
    await withShell(async (shell) => {
      const deep = await shell.executeAsync<string>(`
        const done = arguments[arguments.length - 1];
        let args = {};
        for (let i = 0; i < 100; i++) args = { a: args };
        window.webkit.messageHandlers.zeku.postMessage({ cmd: 'event.emit', args }).then(
          () => done('answered'), (error) => done(error.message));`);
      expect(deep).toBe('command message is nested deeper than 64 levels');
      const cyclic = await shell.executeAsync<string>(`
        const done = arguments[arguments.length - 1];
        const args = {}; args.self = args;
        window.webkit.messageHandlers.zeku.postMessage({ cmd: 'event.emit', args }).then(
          () => done('answered'), (error) => done(error.message));`);
      expect(cyclic).toMatch(/^malformed command message: /);
    });
  });
});

describe('file work', () => {
  test('a read of a FIFO that waits for a writer holds up no other answer', async () => {
    const folder = approvedFolder();
    const fifo = join(folder, 'pipe');
    expect(spawnSync('mkfifo', [fifo]).status).toBe(0);
    await withShell(async (shell) => {
      expect(await shell.command('allow_folder', { path: folder })).toEqual({ ok: true, value: null });
      const quick = await shell.executeAsync<{ version: unknown; ms: number } | string>(
        `const [path, done] = arguments;
         const channel = window.webkit.messageHandlers.zeku;
         window.__pipe = channel.postMessage({ cmd: 'fs.read_text_file', args: { path } }).then(String, (e) => 'failed: ' + e.message);
         const started = performance.now();
         Promise.race([
           channel.postMessage({ cmd: 'app.version' }),
           new Promise((resolve) => setTimeout(() => resolve('no answer within 2 s'), 2000)),
         ]).then((version) => done({ version, ms: performance.now() - started }));`,
        [fifo],
      );
      // Whatever happened, let the read finish so the shell is not left waiting.
      const writer = spawn('sh', ['-c', `printf 'through the pipe' > '${fifo}'`]);
      const writerTimer = setTimeout(() => writer.kill(), 10_000);
      expect(quick).toMatchObject({ version: '0.9.16' });
      expect(await shell.executeAsync('arguments[0](window.__pipe);')).toBe('through the pipe');
      clearTimeout(writerTimer);
    });
  });
});

describe('ending the program', () => {
  test('exits only once the page has its answer, however busy the page was', async () => {
    await withShell(async (shell) => {
      // The shell may be gone before the driver has sent this script's result back.
      await shell.execute(`
        localStorage.removeItem('zeku:exit-answered');
        window.webkit.messageHandlers.zeku.postMessage({ cmd: 'process.exit' }).then(
          () => localStorage.setItem('zeku:exit-answered', 'yes'));
        const until = Date.now() + 600;
        while (Date.now() < until) {}
        return null;`).catch(() => null);
      await expect.poll(() => suite.harness.shellPids().length, { timeout: 10_000 }).toBe(0);
    });
    await withShell(async (shell) => {
      expect(await shell.execute(`return localStorage.getItem('zeku:exit-answered');`)).toBe('yes');
    });
  });
});

describe('addresses outside the application', () => {
  test('a script navigating by itself never reaches the system browser; a click does', async () => {
    await withShell(async (shell) => {
      await shell.execute(`location.href = 'https://example.com/by-script'; return null;`);
      await shell.execute(`window.open('https://example.com/by-script-window'); return null;`);
      await new Promise((r) => setTimeout(r, 1500));
      expect(suite.harness.openedAddresses()).toEqual([]);

      await shell.execute(`
        const link = document.createElement('a');
        link.id = 'out'; link.href = 'https://example.com/clicked'; link.textContent = 'out';
        link.style = 'position:fixed;left:10px;top:10px;font-size:40px;z-index:99999;background:white';
        document.body.append(link);
        return null;`);
      await shell.click('#out');
      await expect.poll(() => suite.harness.openedAddresses(), { timeout: 10_000 }).toEqual(['https://example.com/clicked']);
      expect(await shell.get('/url')).toBe('zeku://app/index.html');
    });
  });
});
