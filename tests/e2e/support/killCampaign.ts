// The kill campaign: a profile with a plain and a locked space, typing into their notes through the
// application's own stores, the browser or the shell killed with SIGKILL at a random moment, and at
// the next start every edit acknowledged before the kill must be there. Acknowledged means the
// body's durability barrier completed and this process heard of it before it sent the kill.
import { rmSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { seededRandom } from '../../../core/testing/seeded';
import type { ZekuTestHook } from '../../../app/testing/e2eHook';
import type { StorageFailure } from '../../../app/storageHealth';
import type { NoteMeta } from '../../../core/model';
import { launchPersistentChromium, watchForErrors } from './browser';
import { browserPid, filesContaining, killProcessTree } from './crash';
import { ShellHarness, TEST_SHELL_BINARY, type ShellSession } from './shell';

const PLAIN = 'default';
const LOCKED = '01HZY3K8J2Q4V5W6X7Y8Z9A0KC';
const SPACES = [
  { id: PLAIN, name: 'Space', added: '' },
  { id: LOCKED, name: 'Private', added: '' },
];
const PASSWORD = 'kill campaign password, long enough';
/** Words that may only ever reach the disk sealed: they are the locked space's text. */
const LOCKED_MARKER = 'Xylograph-Quetzal-4417';
const LOCKED_ALPHABET = 'qwzjvkxbmfhgpd';
/** The plain space's text, found on disk in the clear: proof that the scan can see text at all. */
const PLAIN_MARKER = 'Plainsong-Marigold-2093';
const PLAIN_ALPHABET = 'abcdefghijklmnopqrstuvwxyz0123456789';
/** A body large enough that its compaction (a snapshot of the whole text) takes a while. */
const BIG_BODY_CHARS = 400_000;

type SpaceId = typeof PLAIN | typeof LOCKED;
type HookName = keyof ZekuTestHook;

interface NoteState {
  /** The text read at the last start. */
  base: string;
  /** Characters typed after `base` whose barrier was acknowledged before the kill. */
  acked: number;
}

/** One start of the application over the campaign's profile. */
interface AppSession {
  call<T>(name: HookName, ...args: unknown[]): Promise<T>;
  /** Acknowledged counts per note, as this process knows them now. */
  acknowledged(): Promise<Record<string, number>>;
  kill(): Promise<void>;
  close(): Promise<void>;
}

/** A kind of application: the browser over a profile folder, or the real shell. */
interface AppKind {
  name: 'browser' | 'shell';
  /** The folder whose files hold everything the application stores. */
  profile: string;
  launch(space: SpaceId): Promise<AppSession>;
  dispose(): Promise<void>;
}

/** Debian's Chromium with a persistent profile: a relaunch over the folder is a restart. */
function browserKind(url: string): AppKind {
  const profile = mkdtempSync(join(tmpdir(), 'zeku-campaign-'));
  return {
    name: 'browser',
    profile,
    async launch(space) {
      const context: BrowserContext = await launchPersistentChromium(profile);
      // Before any script of the page: the active space is fixed when the store loads.
      await context.addInitScript(
        ([spaces, active]) => {
          try {
            localStorage.setItem('zeku:spaces', spaces);
            localStorage.setItem('zeku:activeSpace', active);
          } catch {
            // A frame without storage (about:blank).
          }
        },
        [JSON.stringify(SPACES), space] as const,
      );
      const page: Page = context.pages()[0] ?? (await context.newPage());
      const errors = watchForErrors(page);
      const acked: Record<string, number> = {};
      await page.exposeFunction('__zekuNoteAck', (noteId: string, count: number) => {
        acked[noteId] = Math.max(acked[noteId] ?? 0, count);
      });
      // Bare: the campaign opens the space itself, so the application's own start-up stays out.
      await page.goto(`${url}?bare`);
      await page.waitForFunction(() => '__zekuTest' in window);
      return {
        call: <T>(name: HookName, ...args: unknown[]) =>
          page.evaluate(
            // Runs in the page: nothing from this module is in scope there.
            ([hookName, hookArgs]) => {
              const hook = (window as unknown as { __zekuTest: ZekuTestHook }).__zekuTest;
              return (hook[hookName as HookName] as (...a: unknown[]) => unknown)(...(hookArgs as unknown[]));
            },
            [name, args] as const,
          ) as Promise<T>,
        acknowledged: async () => ({ ...acked }),
        async kill() {
          const closed = new Promise<void>((resolve) => context.once('close', () => resolve()));
          killProcessTree(browserPid(profile));
          await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 5_000))]);
        },
        async close() {
          if (errors.length > 0) throw new Error(`page errors: ${errors.join('; ')}`);
          await context.close();
        },
      };
    },
    async dispose() {
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** The shell with the test build embedded, under Xvfb through WebKitWebDriver. */
async function shellKind(): Promise<AppKind> {
  const harness = await ShellHarness.start(TEST_SHELL_BINARY);
  const run = async <T>(session: ShellSession, name: HookName, args: unknown[]): Promise<T> => {
    const outcome = await session.executeAsync<{ ok: boolean; value?: T; error?: string }>(
      `const [name, args, done] = arguments;
       Promise.resolve().then(() => window.__zekuTest[name](...args)).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));`,
      [name, args],
    );
    if (!outcome.ok) throw new Error(outcome.error);
    return outcome.value as T;
  };
  return {
    name: 'shell',
    profile: harness.dataHome,
    async launch(space) {
      const session = await harness.launch();
      // The page is up; the active space takes a reload to apply, as a switch of spaces does; the
      // reloaded page is bare, so the campaign opens the space itself.
      await session.execute(
        // The mark tells the old page from the reloaded one, which may be in the same space.
        `localStorage.setItem('zeku:spaces', arguments[0]); localStorage.setItem('zeku:activeSpace', arguments[1]); window.__zekuOldPage = true; location.replace(location.pathname + '?bare');`,
        [JSON.stringify(SPACES), space],
      );
      const deadline = Date.now() + 15_000;
      for (;;) {
        const current = await session
          .execute<string | null>(`return !window.__zekuOldPage && window.__zekuTest ? window.__zekuTest.spaceId : null;`)
          .catch(() => null);
        if (current === space) break;
        if (Date.now() > deadline) throw new Error('the test hook did not come up in the shell');
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return {
        call: <T>(name: HookName, ...args: unknown[]) => run<T>(session, name, args),
        acknowledged: () => session.execute<Record<string, number> | null>(`return window.__zekuAcked || {};`).then((acked) => acked ?? {}),
        async kill() {
          for (const pid of harness.shellPids()) killProcessTree(pid);
          await session.close();
        },
        close: () => session.close(),
      };
    },
    dispose: () => harness.close(),
  };
}

export interface CampaignOptions {
  runs: number;
  /** Every this many runs one goes to the real shell (0: never). */
  shellEvery: number;
  seed: number;
  /** A fresh browser profile after this many runs, so profiles stay small. */
  runsPerProfile: number;
  /** No run starts after this moment (ms since the epoch); the figures say how many ran. */
  deadline?: number;
  log?: (line: string) => void;
}

export interface CampaignFigures {
  runs: number;
  browserRuns: number;
  shellRuns: number;
  kills: number;
  killsDuringCompaction: number;
  killsDuringIndexWrites: number;
  acknowledgedEditsChecked: number;
  editsLost: number;
  notesDamaged: number;
  notesOpenedEmpty: number;
  plaintextFinds: number;
  startFailures: number;
  /** Whether the plain space's text was found on disk: the scan sees stored text at all. */
  plaintextScanSeesText: boolean;
}

/** How much of what was acknowledged a note kept, and whether anything else in it is wrong. */
export function judgeNote(text: string, state: NoteState, alphabet: string): { lost: number; damaged: boolean } {
  if (!text.startsWith(state.base)) return { lost: state.acked, damaged: true };
  const typed = text.slice(state.base.length);
  let kept = 0;
  while (kept < typed.length && typed[kept] === alphabet[kept % alphabet.length]) kept++;
  return { lost: Math.max(0, state.acked - kept), damaged: kept !== typed.length };
}

interface ProfileState {
  kind: AppKind;
  notes: Record<SpaceId, string[]>;
  states: Map<string, NoteState>;
  /** Spaces killed since their last check. */
  unchecked: Set<SpaceId>;
}

export async function runKillCampaign(url: string, options: CampaignOptions): Promise<CampaignFigures> {
  const log = options.log ?? (() => undefined);
  const random = seededRandom(options.seed);
  const figures: CampaignFigures = {
    runs: 0,
    browserRuns: 0,
    shellRuns: 0,
    kills: 0,
    killsDuringCompaction: 0,
    killsDuringIndexWrites: 0,
    acknowledgedEditsChecked: 0,
    editsLost: 0,
    notesDamaged: 0,
    notesOpenedEmpty: 0,
    plaintextFinds: 0,
    startFailures: 0,
    plaintextScanSeesText: true,
  };

  const alphabetOf = (space: SpaceId) => (space === LOCKED ? LOCKED_ALPHABET : PLAIN_ALPHABET);

  /** Starts the application in the space, checks every note of it against what was acknowledged. */
  async function open(profile: ProfileState, space: SpaceId): Promise<AppSession | null> {
    const session = await profile.kind.launch(space);
    try {
      if (space === LOCKED) {
        const unlocked = await session.call<string>('unlockSpace', PASSWORD);
        if (unlocked !== 'opened') throw new Error(`the locked space did not open: ${unlocked}`);
      }
      await session.call('start');
      for (const id of profile.notes[space]) {
        const note = await session.call<{ meta: NoteMeta | null; text: string }>('readNote', id);
        const state = profile.states.get(id)!;
        if (note.text === '' || !note.meta) figures.notesOpenedEmpty += 1;
        const verdict = judgeNote(note.text, state, alphabetOf(space));
        if (profile.unchecked.has(space)) figures.acknowledgedEditsChecked += state.acked;
        figures.editsLost += verdict.lost;
        if (verdict.damaged) figures.notesDamaged += 1;
        if (verdict.lost > 0 || verdict.damaged) log(`  note ${id} in ${space}: ${verdict.lost} acknowledged edits lost${verdict.damaged ? ', text damaged' : ''}`);
        profile.states.set(id, { base: note.text, acked: 0 });
      }
      profile.unchecked.delete(space);
      const failure = await session.call<StorageFailure | null>('storageFailure');
      if (failure) throw new Error(`storage failure at start: ${failure.message}`);
      return session;
    } catch (error) {
      figures.startFailures += 1;
      log(`  start in ${space} failed: ${(error as Error).message}`);
      await session.kill().catch(() => undefined);
      return null;
    }
  }

  async function newProfile(kind: AppKind): Promise<ProfileState> {
    const began = Date.now();
    const profile: ProfileState = { kind, notes: { [PLAIN]: [], [LOCKED]: [] }, states: new Map(), unchecked: new Set() };
    for (const space of [PLAIN, LOCKED] as const) {
      const session = await kind.launch(space);
      if (space === LOCKED && (await session.call<string>('unlockSpace', PASSWORD)) !== 'sealed') throw new Error('could not seal the locked space');
      await session.call('start');
      const marker = space === LOCKED ? LOCKED_MARKER : PLAIN_MARKER;
      const texts = [`# Small\n\n${marker} one\n`, `# Other\n\n${marker} two\n`, `# Big\n\n${marker}\n${'lorem ipsum dolor sit amet '.repeat(BIG_BODY_CHARS / 27)}\n`];
      for (const text of texts) {
        const id = await session.call<string>('createNote', text.split('\n')[0]!.slice(2), text);
        profile.notes[space].push(id);
        profile.states.set(id, { base: text, acked: 0 });
      }
      // A clean close: the browser writes local storage (the fresh key envelope) lazily.
      await session.close();
    }
    if (filesContaining(kind.profile, PLAIN_MARKER).length === 0) figures.plaintextScanSeesText = false;
    log(`new ${kind.name} profile in ${Date.now() - began} ms`);
    return profile;
  }

  async function checkPending(profile: ProfileState): Promise<void> {
    for (const space of [...profile.unchecked]) {
      const session = await open(profile, space);
      await session?.close();
    }
  }

  let browserProfile: ProfileState | null = null;
  let browserRunsInProfile = 0;
  let shellProfile: ProfileState | null = null;
  try {
    for (let run = 0; run < options.runs && Date.now() < (options.deadline ?? Infinity); run++) {
      const toShell = options.shellEvery > 0 && run % options.shellEvery === options.shellEvery - 1;
      let profile: ProfileState;
      if (toShell) {
        shellProfile ??= await newProfile(await shellKind());
        profile = shellProfile;
      } else {
        if (browserProfile && browserRunsInProfile >= options.runsPerProfile) {
          await checkPending(browserProfile);
          await browserProfile.kind.dispose();
          browserProfile = null;
        }
        if (!browserProfile) {
          browserProfile = await newProfile(browserKind(url));
          browserRunsInProfile = 0;
        }
        browserRunsInProfile += 1;
        profile = browserProfile;
      }
      figures.runs += 1;
      if (toShell) figures.shellRuns += 1;
      else figures.browserRuns += 1;

      const space: SpaceId = random() < 0.5 ? LOCKED : PLAIN;
      const began = Date.now();
      const session = await open(profile, space);
      if (!session) continue;
      const ids = profile.notes[space];
      await session.call('typeIntoNotes', ids, alphabetOf(space), Math.floor(random() * 2 ** 31));
      // Mostly at a random moment, short or long; a share aimed at a compaction or an index write
      // under way, polled for until the longest delay.
      const aimed = random() < 0.3;
      const delay = aimed ? 6_000 : random() < 0.75 ? 100 + random() * 1_100 : 1_200 + random() * 2_300;
      const typingBegan = Date.now();
      let activity = { compacting: false, indexing: 0 };
      for (;;) {
        const left = delay - (Date.now() - typingBegan);
        if (left <= 0) break;
        await new Promise((resolve) => setTimeout(resolve, aimed ? Math.min(left, 5) : left));
        activity = await session.call<{ compacting: boolean; indexing: number }>('activity');
        if (aimed && (activity.compacting || activity.indexing > 0)) break;
      }
      const killedAfter = Date.now() - typingBegan;
      const acked = await session.acknowledged();
      await session.kill();
      figures.kills += 1;
      if (activity.compacting) figures.killsDuringCompaction += 1;
      if (activity.indexing > 0) figures.killsDuringIndexWrites += 1;
      for (const id of ids) profile.states.get(id)!.acked = acked[id] ?? 0;
      profile.unchecked.add(space);
      const finds = filesContaining(profile.kind.profile, LOCKED_MARKER).length + filesContaining(profile.kind.profile, LOCKED_ALPHABET).length;
      figures.plaintextFinds += finds;
      log(
        `run ${run + 1}: ${profile.kind.name}, ${space === LOCKED ? 'locked' : 'plain'} space, killed${aimed ? ' (aimed)' : ''} after ${killedAfter} ms` +
          `${activity.compacting ? ' during a compaction' : ''}${activity.indexing > 0 ? ' with index writes in flight' : ''}, ` +
          `${Object.values(acked).reduce((a, b) => a + b, 0)} acknowledged, ${Date.now() - began} ms in all${finds > 0 ? `, ${finds} PLAINTEXT FINDS` : ''}`,
      );
    }
    if (browserProfile) await checkPending(browserProfile);
    if (shellProfile) await checkPending(shellProfile);
  } finally {
    await browserProfile?.kind.dispose();
    await shellProfile?.kind.dispose();
  }
  return figures;
}
