// The PIN lock in the real shell: Ctrl+K typed into the lock opens nothing behind it, neither while
// the lock shows nor once it is unlocked.
import { createHash } from 'node:crypto';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { CONTROL_KEY, ShellHarness, TEST_SHELL_BINARY, waitFor } from './support/shell';

const PIN = '1234';
const SALT = '0011223344556677';

let harness: ShellHarness;
beforeAll(async () => {
  harness = await ShellHarness.start(TEST_SHELL_BINARY);
});
afterAll(async () => {
  await harness?.close();
});

test('Ctrl+K does nothing behind the PIN lock, and nothing is open after unlocking', { timeout: 120_000 }, async () => {
  const hash = createHash('sha256').update(`${SALT}:${PIN}`).digest('hex');
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    await shell.execute('localStorage.setItem("zeku:appPin", arguments[0]); localStorage.setItem("zeku:appLockIdle", "60000"); location.reload();', [
      JSON.stringify({ salt: SALT, hash }),
    ]);
    await shell.find('[data-testid="workspace"]', 30_000);
    // A minute without a touch passes at once: the page's clock moves on, and the watcher is asked
    // to look again by a visibility change, as it would be after the window came back. Repeated
    // until the lock shows, since the watcher starts just after the workspace is drawn.
    await shell.execute('let shift = 0; const real = Date.now.bind(Date); Date.now = () => real() + shift; window.__advance = () => { shift += 61_000; };');
    await waitFor(
      () =>
        shell.execute<boolean>(
          'window.__advance(); document.dispatchEvent(new Event("visibilitychange")); return !!document.querySelector(\'[data-testid="pin-lock"] input\');',
        ),
      20_000,
    );
    const searchCount = () => shell.execute<number>('return document.querySelectorAll(".global-search").length;');
    // The same chord opens search once the lock is gone (checked last): it does reach the page.
    await shell.pressChord(CONTROL_KEY, 'k');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(await searchCount()).toBe(0);
    await shell.type('[data-testid="pin-lock"] input', PIN);
    await waitFor(async () => (await shell.execute<number>('return document.querySelectorAll(\'[data-testid="pin-lock"]\').length;')) === 0);
    expect(await searchCount()).toBe(0);
    await shell.pressChord(CONTROL_KEY, 'k');
    expect(await waitFor(async () => (await searchCount()) === 1)).toBe(true);
  });
});
