// The note editor in Debian's Chromium: keystroke to painted frame and time to open, for notes of
// 2 KB, 100 KB and 1 MB, beside the same figures for a bare CodeMirror editor with none of our
// extensions, so that our overhead shows as a ratio. Prints its figures; it asserts nothing.
// Measured twice, in two browsers: paced, where each frame waits for the display's 60 Hz tick as on
// a real screen, and unpaced, where a frame is drawn as soon as the work is done. The targets are
// judged on the unpaced table: our own work up to the painted frame, without the display's wait.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { launchPersistentChromium, serveBuiltApp } from '../tests/e2e/support/browser';
import { buildTestApp } from '../tests/e2e/support/testBuild';
import { PLAIN_INSTALLATION_SCRIPT } from '../tests/e2e/support/workspace';
import type { ZekuTestHook } from '../app/testing/e2eHook';
import { EDITOR_SIZES, KEYS, markdownNote, OPENS, printEditorFigures, type EditorFigures } from './fixtures/editorFixture';
import { UNPACED_FRAMES } from './fixtures/figures';

async function typeKeys(page: Page): Promise<number[]> {
  await page.evaluate(() => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.editorBench.recordKeystrokes());
  for (let i = 0; i < KEYS; i++) await page.keyboard.press(i % 10 === 9 ? 'Space' : 'KeyA');
  return page.evaluate(() => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.editorBench.keystrokeTimes());
}

/** Every note size in a fresh browser launched with `extraArgs`. */
async function measure(url: string, extraArgs: readonly string[]): Promise<EditorFigures[]> {
  const profile = mkdtempSync(join(tmpdir(), 'zeku-bench-editor-'));
  const context = await launchPersistentChromium(profile, extraArgs);
  await context.addInitScript({ content: 'globalThis.__name = (fn) => fn;' });
  // Started as after a first run that chose a plain space.
  await context.addInitScript(PLAIN_INSTALLATION_SCRIPT);
  const figures: EditorFigures[] = [];
  try {
    const page = await context.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    await page.goto(url);
    await page.getByTestId('workspace').waitFor();
    for (const [label, size] of EDITOR_SIZES) {
      const text = markdownNote(`Bench ${label}`, size);
      const id = await page.evaluate(([t, body]) => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.createNote(t, body), [`Bench ${label}`, text] as const);
      const opens: number[] = [];
      for (let i = 0; i < OPENS; i++) {
        // Another note first, so each open builds the editor afresh.
        await page.getByRole('button', { name: 'New note', exact: true }).click();
        await page.locator('.note-editor .cm-content').waitFor();
        opens.push(
          await page.evaluate(
            ([noteId, length]) =>
              (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.editorBench.openTime(`.notes-scroll [data-note-id="${noteId}"]`, length),
            [id, text.length] as const,
          ),
        );
      }
      // Typing well inside the note, not at its start.
      await page.getByTestId('note-field').press('Control+Home');
      for (let i = 0; i < 30; i++) await page.keyboard.press('PageDown');
      const ours = await typeKeys(page);

      const bareOpens: number[] = [];
      let bareKeys: number[] = [];
      for (let i = 0; i < OPENS; i++) {
        bareOpens.push(
          await page.evaluate(([body, caret]) => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.editorBench.mountBare(body, caret), [text, Math.floor(text.length / 2)] as const),
        );
        if (i === OPENS - 1) bareKeys = await typeKeys(page);
        await page.evaluate(() => (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest.editorBench.unmountBare());
      }
      figures.push({ label, keys: ours, bareKeys, opens, bareOpens });
    }
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
  return figures;
}

const app = await serveBuiltApp(await buildTestApp('build/dist-bench-editor'));
try {
  const what = `${KEYS} keystrokes per note, median of ${OPENS} opens`;
  printEditorFigures(`Chromium, paced by the display's 60 Hz tick (as on a screen), ${what}`, await measure(app.url, []));
  console.log();
  printEditorFigures(`Chromium, unpaced (a frame as soon as the work is done: our own work; the targets are judged on this table), ${what}`, await measure(app.url, UNPACED_FRAMES));
} finally {
  await app.close();
}
