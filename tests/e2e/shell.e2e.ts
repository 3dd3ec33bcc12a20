// The real shell under a private Xvfb display, driven by WebKitWebDriver.
import { describe, expect, test } from 'vitest';
import { mkdtempSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SHELL_BINARY, shellHarnessForFile, waitFor } from './support/shell';
import { CONTENT_SECURITY_POLICY } from './support/policy';

const { withShell } = shellHarnessForFile();

describe('start-up', () => {
  test('without a display the shell explains how to start it instead of crashing', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(SHELL_BINARY, [], { env, encoding: 'utf8', timeout: 10_000 });
    expect(run.status).toBe(1);
    expect(run.stderr).toContain('xvfb-run');
  });
});

describe('the main window', () => {
  test('is "Zeku" at 1280 × 820 and shows the embedded interface under its policy', async () => {
    await withShell(async (shell) => {
      expect(await shell.get('/url')).toBe('zeku://app/index.html');
      expect(await shell.command('window.title')).toEqual({ ok: true, value: 'Zeku' });
      expect(await shell.command('window.inner_size')).toEqual({ ok: true, value: { width: 1280, height: 820 } });
      expect(await shell.execute('return [window.innerWidth, window.innerHeight];')).toEqual([1280, 820]);

      await shell.openWorkspace();
      expect(await shell.execute('return window.__ZEKU_SHELL__;')).toEqual({
        label: 'main',
        platform: 'linux',
        version: '0.9.16',
        identifier: 'app.zeku.desktop',
      });

      const script = await shell.execute<string>('return document.querySelector("script[type=module]").getAttribute("src");');
      const responses = await shell.executeAsync<Record<string, { status: number; type: string | null; policy: string | null }>>(
        `const [paths, done] = arguments;
         Promise.all(paths.map(async (path) => {
           const r = await fetch(path);
           return [path, { status: r.status, type: r.headers.get('content-type'), policy: r.headers.get('content-security-policy') }];
         })).then((entries) => done(Object.fromEntries(entries)), (e) => done({ error: String(e) }));`,
        [['/index.html', script, '/assets/missing.js', '/etc/passwd']],
      );
      expect(responses['/index.html']).toEqual({ status: 200, type: 'text/html; charset=utf-8', policy: CONTENT_SECURITY_POLICY });
      expect(responses[script]).toMatchObject({ status: 200, type: 'text/javascript; charset=utf-8' });
      expect(responses['/assets/missing.js']?.status).toBe(404);
      expect(responses['/etc/passwd']?.status).toBe(404);

      // The policy is in force: string evaluation is not allowed, a base address is ignored and
      // forms go nowhere.
      expect(await shell.execute('try { eval("1"); return "ran"; } catch (e) { return e.name; }')).toBe('EvalError');
      const baseAndForm = await shell.executeAsync<{ base: string; violated: string }>(`
        const done = arguments[arguments.length - 1];
        const base = document.createElement('base');
        base.href = 'https://example.com/';
        document.head.append(base);
        document.addEventListener('securitypolicyviolation', (e) => {
          if (e.violatedDirective === 'form-action') done({ base: document.baseURI, violated: e.violatedDirective });
        });
        const form = document.createElement('form');
        form.action = 'https://example.com/collect';
        form.method = 'post';
        document.body.append(form);
        form.requestSubmit();
        setTimeout(() => done({ base: document.baseURI, violated: 'none' }), 3000);`);
      expect(baseAndForm).toEqual({ base: 'zeku://app/index.html', violated: 'form-action' });
    });
  });

  test('never navigates away from the application origin', async () => {
    await withShell(async (shell) => {
      await shell.execute('location.href = "file:///etc/hostname";');
      await new Promise((r) => setTimeout(r, 300));
      expect(await shell.get('/url')).toBe('zeku://app/index.html');
    });
  });
});

describe('the command channel', () => {
  test('answers commands and refuses unknown and ungranted ones with their messages', async () => {
    const unapproved = mkdtempSync(join(tmpdir(), 'zeku-unapproved-'));
    await withShell(async (shell) => {
      const cases: [string, Record<string, unknown>, unknown][] = [
        ['biometric_state', {}, { ok: true, value: { available: false, slots: [] } }],
        ['biometric_save', { slot: 'vault', secret: 's', reason: 'r', cancel: 'c' }, { ok: true, value: { ok: false, value: 'none' } }],
        ['biometric_open', { slot: 'vault', reason: 'r', cancel: 'c' }, { ok: true, value: { ok: false, value: 'none' } }],
        ['native_paste', {}, { ok: true, value: false }],
        ['portable_info', {}, { ok: true, value: null }],
        ['portable_update', { url: 'https://example.com/z', signature: 'x' }, { ok: false, error: 'not a portable build' }],
        ['paint_title_bar', { dark: true }, { ok: true, value: null }],
        ['app.version', {}, { ok: true, value: '0.9.16' }],
        ['app.identifier', {}, { ok: true, value: 'app.zeku.desktop' }],
        ['allow_folder', { path: unapproved }, { ok: false, error: 'folder was not approved by the native picker' }],
        ['no_such_command', {}, { ok: false, error: 'unknown command: no_such_command' }],
        ['fs.rename', { from: '/tmp/a', to: '/tmp/b' }, { ok: false, error: 'command fs.rename is not allowed in window main' }],
        ['shell.execute', { program: 'sh' }, { ok: false, error: 'command shell.execute is not allowed in window main' }],
      ];
      for (const [name, args, expected] of cases) {
        expect([name, await shell.command(name, args)]).toEqual([name, expected]);
      }
      const outside = await shell.command('fs.read_text_file', { path: '/etc/hostname' });
      expect(outside).toMatchObject({ ok: false, error: expect.stringContaining('outside the allowed folders') });
    });
  });
});

describe('note windows', () => {
  test('open by label with the same interface and capability, and exchange events with the main window', async () => {
    await withShell(async (shell) => {
      const main = (await shell.windowHandles())[0]!;
      // Collect shell events in the main window before anything is sent.
      await shell.execute(`window.__seen = [];
        window.addEventListener('zeku-shell-event', (e) => window.__seen.push(e.detail));`);

      const opened = await shell.command('webview.create_webview_window', { label: 'note-1', url: '/index.html?note=1', title: 'A note' });
      expect(opened).toEqual({ ok: true, value: null });
      expect(await shell.command('webview.create_webview_window', { label: 'note-1', url: '/index.html' })).toMatchObject({ ok: false });
      expect(await shell.command('webview.create_webview_window', { label: 'elsewhere', url: '/index.html' })).toMatchObject({ ok: false });
      expect(await shell.command('window.get_all_windows')).toEqual({ ok: true, value: ['main', 'note-1'] });

      const note = (await shell.windowHandles()).find((handle) => handle !== main)!;
      await shell.switchToWindow(note);
      await shell.waitForInterface();
      expect(await shell.execute('return [window.__ZEKU_SHELL__.label, location.href];')).toEqual(['note-1', 'zeku://app/index.html?note=1']);
      expect(await shell.command('window.title')).toEqual({ ok: true, value: 'A note' });
      expect(await shell.command('app.version')).toEqual({ ok: true, value: '0.9.16' });
      expect(await shell.command('fs.rename', {})).toEqual({ ok: false, error: 'command fs.rename is not allowed in window note-1' });
      expect(await shell.command('event.emit_to', { target: 'main', event: 'saved', payload: { text: 'line\u2028break "quoted"' } })).toEqual({
        ok: true,
        value: null,
      });

      await shell.switchToWindow(main);
      await expect
        .poll(() => shell.execute('return window.__seen;'))
        .toEqual([{ event: 'saved', payload: { text: 'line\u2028break "quoted"' }, source: 'note-1' }]);
    });
  });
});

describe('the workspace', () => {
  test('appears, and a note written in it survives a restart of the program', async () => {
    const text = '# Written in the shell\n\nkept across a restart';
    let noteId = '';
    await withShell(async (shell) => {
      await shell.openWorkspace();
      await shell.click('button[aria-label="New note"]');
      await shell.type('[data-testid="note-field"]', text);
      noteId = await waitFor(() => shell.execute<string | null>('return document.querySelector(".note-pane")?.dataset.noteId ?? null;'));
      // The title follows the text after a moment of quiet.
      await waitFor(() => shell.execute<boolean>('return document.querySelector(".notes-scroll .note-row-title")?.textContent === "Written in the shell";'));
      // Stopping is safe only once the body's store and the root document hold the note.
      await waitFor(() =>
        shell.executeAsync<boolean>(
          `const [names, done] = arguments;
           Promise.all(names.map((name) => new Promise((resolve) => {
             const open = indexedDB.open(name);
             open.onerror = () => resolve(0);
             open.onsuccess = () => {
               const count = open.result.transaction('updates').objectStore('updates').count();
               count.onsuccess = () => { resolve(count.result); open.result.close(); };
               count.onerror = () => resolve(0);
             };
           }))).then((counts) => done(counts.every((n) => n > 0) || null));`,
          [['zeku:default', `zeku:note:${noteId}`]],
        ),
      );
    });
    await withShell(async (shell) => {
      await shell.click(`.notes-scroll [data-note-id="${noteId}"]`);
      const shown = await waitFor(() =>
        shell.execute<string | null>(
          // The caret stands on the first line, so every line shows its raw text.
          // Widgets (a heading's fold chevron) are not text.
          'const lines = [...document.querySelectorAll(".note-editor .cm-content .cm-line")].map((line) => [...line.childNodes].filter((node) => !(node instanceof Element && node.matches("button, input"))).map((node) => node.textContent).join("")); return lines.length ? lines.join("\\n") : null;',
        ),
      );
      expect(shown).toBe(text);
      expect(await shell.execute('return document.querySelector(".notes-scroll .note-row-title").textContent;')).toBe('Written in the shell');
    });
  });
});

describe('the web view data', () => {
  test('IndexedDB and local storage survive closing the shell and starting it again', async () => {
    await withShell(async (shell) => {
      const stored = await shell.executeAsync<string>(`
        const done = arguments[arguments.length - 1];
        localStorage.setItem('zeku:test', 'kept');
        const open = indexedDB.open('zeku-test', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('items');
        open.onerror = () => done('open failed');
        open.onsuccess = () => {
          const tx = open.result.transaction('items', 'readwrite');
          tx.objectStore('items').put('a note', 'first');
          tx.oncomplete = () => done('stored');
          tx.onerror = () => done('write failed');
        };`);
      expect(stored).toBe('stored');
    });
    await withShell(async (shell) => {
      const read = await shell.executeAsync<unknown>(`
        const done = arguments[arguments.length - 1];
        const open = indexedDB.open('zeku-test', 1);
        open.onerror = () => done('open failed');
        open.onsuccess = () => {
          const get = open.result.transaction('items').objectStore('items').get('first');
          get.onsuccess = () => done({ idb: get.result, local: localStorage.getItem('zeku:test') });
          get.onerror = () => done('read failed');
        };`);
      expect(read).toEqual({ idb: 'a note', local: 'kept' });
    });
  });
});
