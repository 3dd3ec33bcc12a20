// The note editor in the real shell (its test build, for the hook): keystroke to painted frame and
// time to open, for notes of 2 KB, 100 KB and 1 MB, beside a bare CodeMirror editor in the same
// engine, as in Chromium. Keys are sent one by one through WebKitWebDriver, as a keyboard would.
// Prints its figures; it asserts nothing.
import { ShellHarness, TEST_SHELL_BINARY, type ShellSession } from '../tests/e2e/support/shell';
import { EDITOR_SIZES, KEYS, markdownNote, OPENS, printEditorFigures, type EditorFigures } from './fixtures/editorFixture';
import { hook } from './fixtures/shellPage';

const CONTROL = '\uE009';
const RELEASE = '\uE000';
const HOME = '\uE011';
const PAGE_DOWN = '\uE00F';
const SPACE = ' ';

/** Sends keys to the editor that has the focus (ours or the bare one), as a keyboard would. */
function keys(shell: ShellSession, sequence: string): Promise<void> {
  return shell.type('.cm-editor.cm-focused .cm-content', sequence);
}

async function typeKeys(shell: ShellSession): Promise<number[]> {
  await hook(shell, 'editorBench.recordKeystrokes');
  for (let i = 0; i < KEYS; i++) await keys(shell, i % 10 === 9 ? SPACE : 'a');
  return hook<number[]>(shell, 'editorBench.keystrokeTimes');
}

const harness = await ShellHarness.start(TEST_SHELL_BINARY);
const figures: EditorFigures[] = [];
try {
  await harness.withSession(async (shell) => {
    await shell.openWorkspace();
    for (const [label, size] of EDITOR_SIZES) {
      const text = markdownNote(`Bench ${label}`, size);
      const id = await hook<string>(shell, 'createNote', [`Bench ${label}`, text]);
      const opens: number[] = [];
      for (let i = 0; i < OPENS; i++) {
        // Another note first, so each open builds the editor afresh.
        await shell.click('button[aria-label="New note"]');
        await shell.find('.note-editor .cm-content');
        opens.push(await hook<number>(shell, 'editorBench.openTime', [`.notes-scroll [data-note-id="${id}"]`, text.length]));
      }
      // Typing well inside the note, not at its start.
      await keys(shell, `${CONTROL}${HOME}${RELEASE}${PAGE_DOWN.repeat(30)}`);
      const ours = await typeKeys(shell);

      const bareOpens: number[] = [];
      let bareKeys: number[] = [];
      for (let i = 0; i < OPENS; i++) {
        bareOpens.push(await hook<number>(shell, 'editorBench.mountBare', [text, Math.floor(text.length / 2)]));
        if (i === OPENS - 1) bareKeys = await typeKeys(shell);
        await hook(shell, 'editorBench.unmountBare');
      }
      figures.push({ label, keys: ours, bareKeys, opens, bareOpens });
    }
  });
} finally {
  await harness.close();
}
printEditorFigures(`The real shell, ${KEYS} keystrokes per note sent through WebKitWebDriver, median of ${OPENS} opens`, figures);
process.exit(0);
