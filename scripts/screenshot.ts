// Starts the real shell on a private virtual display, writes a few notes into it as a person
// would, and saves a picture of the window as docs/screenshot.png. Run with `make screenshot`.
import { writeFileSync } from 'node:fs';
import { ENTER_KEY, ShellHarness, type ShellSession } from '../tests/e2e/support/shell';

const OUTPUT = 'docs/screenshot.png';

const NOTES: { text: string; tags: string[] }[] = [
  {
    text: '# Reading list\n\n- [x] The Timeless Way of Building\n- [ ] A Pattern Language\n- [ ] Thinking in Systems\n\nNotes go to [[Book notes]].',
    tags: ['reading'],
  },
  { text: '# Book notes\n\nQuotes and thoughts, one heading per book.\n\n## A Pattern Language\n\nTowns grow from small, local acts.', tags: ['reading/notes'] },
  {
    text: '# Garden plan\n\nSpring tasks for the allotment.\n\n- [ ] Turn the compost\n- [ ] Sow peas and broad beans\n- [x] Order seed potatoes\n\nSee [[Weekly review]] for dates.',
    tags: ['home/garden'],
  },
  { text: '# Trip to Almaty\n\nFlights booked for May. Hike to Big Almaty Lake on the second day; Medeu and Shymbulak after.', tags: ['travel'] },
  {
    text: '# Weekly review\n\n## Done\n\n- Moved notes into **Zeku**\n- Tidied the tags\n\n## Next\n\n1. Plan the garden\n2. Finish the [[Reading list]]\n\n> Small steps, every week.',
    tags: ['work'],
  },
];

async function waitFor<T>(probe: () => Promise<T | null>, timeoutMs = 10_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value !== null) return value;
    if (Date.now() > deadline) throw new Error('the shell did not reach the expected state');
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function writeNote(shell: ShellSession, text: string, tags: string[]): Promise<void> {
  const before = await shell.execute<number>('return document.querySelectorAll(".notes-scroll .note-row").length;');
  await shell.click('button[aria-label="New note"]');
  await waitFor(() => shell.execute<boolean | null>(`return document.querySelectorAll(".notes-scroll .note-row").length > ${before} || null;`));
  // Pasted rather than typed, as the editor would continue each list line typed with Enter.
  await shell.click('[data-testid="note-field"]');
  await shell.execute('document.execCommand("insertText", false, arguments[0]);', [text]);
  for (const tag of tags) await shell.type('[data-testid="tag-bar"] input', `${tag}${ENTER_KEY}`);
}

const harness = await ShellHarness.start();
try {
  const shell = await harness.launch();
  try {
    await shell.openWorkspace();
    for (const note of NOTES) await writeNote(shell, note.text, note.tags);
    // The note people see first is the review, with the library's tree open.
    await shell.click('.notes-scroll .note-row');
    await shell.execute('document.activeElement?.blur();');
    await new Promise((r) => setTimeout(r, 800));
    // The web view fills the whole window, which has no frame on a display without a window manager.
    writeFileSync(OUTPUT, Buffer.from(await shell.screenshot(), 'base64'));
    console.log(`wrote ${OUTPUT}`);
  } finally {
    await shell.close();
  }
} finally {
  await harness.close();
}
