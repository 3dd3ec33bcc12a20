// The kill campaign: the browser and the real shell killed with SIGKILL while they type into plain
// and locked notes, restarted, and checked. `make test` runs a short one; `make kill-campaign
// RUNS=n` runs n.
import { mkdirSync, writeFileSync } from 'node:fs';
import { expect, test } from 'vitest';
import { runKillCampaign } from './support/killCampaign';
import { useTestApp } from './support/testBuild';

const RUNS = Number(process.env.KILL_RUNS ?? 4);
const SHELL_EVERY = Number(process.env.KILL_SHELL_EVERY ?? (RUNS < 20 ? 4 : 5));
/** A time budget: runs stop starting after it, and the figures tell how many ran. */
const MINUTES = process.env.KILL_MINUTES ? Number(process.env.KILL_MINUTES) : undefined;
const SEED = Number(process.env.KILL_SEED ?? 20_260_101);
const app = useTestApp();

test(
  `${RUNS} kills: every acknowledged edit survives, no note opens empty, nothing locked is on disk in the clear`,
  async () => {
    const figures = await runKillCampaign(app.url, {
      runs: RUNS,
      shellEvery: SHELL_EVERY,
      seed: SEED,
      runsPerProfile: 25,
      deadline: MINUTES === undefined ? undefined : Date.now() + MINUTES * 60_000,
      log: (line) => console.log(line),
    });
    const lines = [
      `runs: ${figures.runs} (browser ${figures.browserRuns}, shell ${figures.shellRuns})`,
      `kills: ${figures.kills} (during a compaction ${figures.killsDuringCompaction}, with index writes in flight ${figures.killsDuringIndexWrites})`,
      `acknowledged edits checked: ${figures.acknowledgedEditsChecked}`,
      `edits lost: ${figures.editsLost}`,
      `notes damaged: ${figures.notesDamaged}`,
      `notes opened empty: ${figures.notesOpenedEmpty}`,
      `plaintext finds: ${figures.plaintextFinds} (the scan sees plain text: ${figures.plaintextScanSeesText ? 'yes' : 'NO'})`,
      `failed starts: ${figures.startFailures}`,
    ];
    console.log(`\nkill campaign, seed ${SEED}\n${lines.join('\n')}`);
    mkdirSync('build', { recursive: true });
    writeFileSync('build/kill-campaign.txt', `seed ${SEED}\n${lines.join('\n')}\n`);
    if (MINUTES === undefined) expect(figures.runs).toBe(RUNS);
    expect(figures.kills).toBe(figures.runs);
    expect(figures).toMatchObject({ editsLost: 0, notesDamaged: 0, notesOpenedEmpty: 0, plaintextFinds: 0, startFailures: 0, plaintextScanSeesText: true });
    expect(figures.acknowledgedEditsChecked).toBeGreaterThan(0);
    if (SHELL_EVERY > 0 && RUNS >= SHELL_EVERY) expect(figures.shellRuns).toBeGreaterThan(0);
  },
  120_000 + RUNS * 30_000,
);
