// The real shell (WebKitGTK, the interface on its own scheme) syncing with the server started here:
// the scheme's origin passes CORS on the health probe and opens the WebSocket, and what the window
// writes reaches another device.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ShellHarness, TEST_SHELL_BINARY } from './support/shell';
import { device, until } from '../../app/testing/syncDevices';
import { startSyncServer, type RunningServer } from '../../app/testing/syncServer';
import { installLocalStorage } from '../../app/testing/localStorage';

let harness: ShellHarness;
let server: RunningServer;
beforeAll(async () => {
  server = await startSyncServer({ tokens: ['shell-token', 'node-token'] });
  harness = await ShellHarness.start(TEST_SHELL_BINARY);
});
afterAll(async () => {
  await harness?.close();
  await server?.cleanup();
});

test('the window syncs through the server inside WebKitGTK', async () => {
  installLocalStorage();
  await harness.withSession(async (session) => {
    const health = await session.executeAsync<number>(
      'const done = arguments[arguments.length - 1]; fetch(arguments[0], { cache: "no-store" }).then((r) => done(r.status), (e) => done(String(e)));',
      [`http://127.0.0.1:${server.port}/health`],
    );
    expect(health).toBe(200);
    // A fresh installation asks its first-run questions; this one is set up with a plain space.
    await session.openWorkspace();
    await session.execute('localStorage.setItem("zeku:sync", arguments[0]); location.reload();', [
      JSON.stringify({ url: server.url, token: 'shell-token', enabled: true }),
    ]);
    await new Promise((r) => setTimeout(r, 500));
    await session.waitForInterface();
    const deadline = Date.now() + 20_000;
    let status = '';
    while (Date.now() < deadline && status !== 'online') {
      status = await session.execute<string>('return window.__zekuTest ? window.__zekuTest.syncStatus() : "";').catch(() => '');
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(status).toBe('online');
    const spaceId = await session.execute<string>('return window.__zekuTest.spaceId;');
    const id = await session.executeAsync<string>(
      'const done = arguments[arguments.length - 1]; window.__zekuTest.createNote("From the shell", "typed in WebKitGTK").then(done, (e) => done("error: " + e));',
    );
    // Another device sees the note and its text arrive.
    const root = device(server.url, 'node-token', { name: `${spaceId}/root` });
    const body = device(server.url, 'node-token', { name: `${spaceId}/note:${id}` });
    try {
      await until(() => root.doc.getMap('notes').has(id), 15_000, 'the note in the root document');
      await until(() => body.text() === 'typed in WebKitGTK', 15_000, 'the body text');
    } finally {
      root.close();
      body.close();
    }
  });
}, 120_000);
