// The real shell under attack from inside its own page: frames that try the command channel, file
// reads that would never end, a program end while the page is busy, navigations and openings made
// by script, a download aimed through a planted link; and the confinement of the page itself.
import { describe, expect, test } from 'vitest';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  realpathSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { childPids, shellHarnessForFile } from './support/shell';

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
  test('a FIFO is refused at once and holds up no other answer', async () => {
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
      // Whatever happened, let a waiting read finish so the shell is not left waiting.
      const writer = spawn('sh', ['-c', `printf 'through the pipe' > '${fifo}'`]);
      const writerTimer = setTimeout(() => writer.kill(), 5_000);
      expect(quick).toMatchObject({ version: '0.9.16' });
      expect(await shell.executeAsync('arguments[0](window.__pipe);')).toBe(`failed: not a regular file: ${fifo}`);
      clearTimeout(writerTimer);
      writer.kill();
    });
  });

  test('many FIFOs read at once are all refused, and the file workers stay free', async () => {
    const folder = approvedFolder();
    const fifos = Array.from({ length: 64 }, (_, i) => join(folder, `pipe-${i}`));
    for (const fifo of fifos) expect(spawnSync('mkfifo', [fifo]).status).toBe(0);
    writeFileSync(join(folder, 'plain.md'), 'still readable');
    await withShell(async (shell) => {
      expect(await shell.command('allow_folder', { path: folder })).toEqual({ ok: true, value: null });
      const answers = await shell.executeAsync<string[]>(
        `const [paths, plain, done] = arguments;
         const channel = window.webkit.messageHandlers.zeku;
         const read = (path) => channel.postMessage({ cmd: 'fs.read_text_file', args: { path } }).then(String, (e) => 'failed: ' + e.message);
         const all = Promise.all([...paths.map(read), read(plain)]);
         Promise.race([all, new Promise((resolve) => setTimeout(() => resolve(['no answer within 10 s']), 10000))]).then(done);`,
        [fifos, join(folder, 'plain.md')],
      );
      expect(answers).toEqual([...fifos.map((fifo) => `failed: not a regular file: ${fifo}`), 'still readable']);
    });
  });
});

describe('the web process', () => {
  /** Every process below `pid`. */
  function descendants(pid: number): number[] {
    return childPids(pid).flatMap((child) => [child, ...descendants(child)]);
  }
  const comm = (pid: number) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  const mountSpace = (pid: number) => readlinkSync(`/proc/${pid}/ns/mnt`);

  test('runs confined, apart from the files of the shell, with storage still lasting over a restart', async () => {
    await withShell(async (shell) => {
      const [shellPid] = suite.harness.shellPids();
      const webProcesses = descendants(shellPid!).filter((pid) => comm(pid).startsWith('WebKitWebProces'));
      expect(webProcesses.length).toBeGreaterThan(0);
      for (const pid of webProcesses) expect(mountSpace(pid)).not.toBe(mountSpace(shellPid!));
      await shell.executeAsync(`
        const done = arguments[arguments.length - 1];
        const open = indexedDB.open('zeku-confined-probe', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kept');
        open.onsuccess = () => {
          const write = open.result.transaction('kept', 'readwrite');
          write.objectStore('kept').put('still here', 'probe');
          write.oncomplete = () => { open.result.close(); done(null); };
        };`);
    });
    await withShell(async (shell) => {
      const kept = await shell.executeAsync(`
        const done = arguments[arguments.length - 1];
        const open = indexedDB.open('zeku-confined-probe', 1);
        open.onsuccess = () => {
          const read = open.result.transaction('kept').objectStore('kept').get('probe');
          read.onsuccess = () => { open.result.close(); done(read.result); };
        };`);
      expect(kept).toBe('still here');
    });
  });

  test('offers the page no camera, microphone, sound synthesis or 3D drawing', async () => {
    await withShell(async (shell) => {
      const offered = await shell.execute(`
        const canvas = document.createElement('canvas');
        return {
          capture: !!(navigator.mediaDevices && navigator.mediaDevices.getUserMedia),
          peerConnection: typeof RTCPeerConnection !== 'undefined',
          audio: typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined',
          webgl: !!(canvas.getContext('webgl') || canvas.getContext('webgl2') || canvas.getContext('experimental-webgl')),
        };`);
      expect(offered).toEqual({ capture: false, peerConnection: false, audio: false, webgl: false });
    });
  });
});

describe('the shell\'s own files', () => {
  test('its data folder and the approved folder list are the person\'s alone', async () => {
    approvedFolder();
    const list = join(suite.harness.shellDataDir, 'backup-folders.json');
    chmodSync(suite.harness.shellDataDir, 0o755);
    chmodSync(list, 0o644);
    await withShell(async () => {
      expect(statSync(suite.harness.shellDataDir).mode & 0o777).toBe(0o700);
      expect(statSync(list).mode & 0o777).toBe(0o600);
    });
  });
});

describe('downloads', () => {
  test('a link planted at the chosen name is a taken name: the file lands beside it, nothing is written through', async () => {
    const home = join(suite.harness.dataHome, '..');
    const downloads = join(home, 'Downloads');
    mkdirSync(downloads, { recursive: true });
    const outside = join(home, 'outside.txt');
    writeFileSync(outside, 'precious');
    symlinkSync(outside, join(downloads, 'trap.zeku'));
    await withShell(async (shell) => {
      // A script saving by itself, no click involved.
      await shell.execute(`
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob(['payload'], { type: 'application/octet-stream' }));
        link.download = 'trap.zeku';
        document.body.append(link);
        link.click();
        return null;`);
      await expect
        .poll(() => (existsSync(join(downloads, 'trap (1).zeku')) ? readFileSync(join(downloads, 'trap (1).zeku'), 'utf8') : null), {
          timeout: 15_000,
        })
        .toBe('payload');
      expect(readFileSync(outside, 'utf8')).toBe('precious');
      expect(lstatSync(join(downloads, 'trap.zeku')).isSymbolicLink()).toBe(true);
      expect(readdirSync(downloads).sort()).toEqual(['trap (1).zeku', 'trap.zeku']);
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

  test('the opener command opens an address only from a click, never for a script on its own', async () => {
    await withShell(async (shell) => {
      const before = suite.harness.openedAddresses().length;
      expect(await shell.command('opener.open_url', { url: 'https://example.com/by-script' })).toEqual({
        ok: false,
        error: "addresses open only from a person's click or key press",
      });
      // As the interface does it: the click's handler asks the shell.
      await shell.execute(`
        const button = document.createElement('button');
        button.id = 'open'; button.textContent = 'open';
        button.style = 'position:fixed;left:10px;top:10px;font-size:40px;z-index:99999';
        button.onclick = () => {
          window.__opened = window.webkit.messageHandlers.zeku
            .postMessage({ cmd: 'opener.open_url', args: { url: 'https://example.com/clicked-button' } })
            .then(() => 'opened', (error) => 'failed: ' + error.message);
        };
        document.body.append(button);
        return null;`);
      await shell.click('#open');
      expect(await shell.executeAsync('arguments[0](window.__opened);')).toBe('opened');
      await expect
        .poll(() => suite.harness.openedAddresses().slice(before), { timeout: 10_000 })
        .toEqual(['https://example.com/clicked-button']);
    });
  });
});
