// The set-up stops at once, naming the Node.js it needs and where to get it, when only an older
// one can be had, instead of failing deep inside the build.
import { describe, expect, test } from 'vitest';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** Runs scripts/setup.sh with stand-ins for node and the package tools that record being called. */
function setupWith(node: string | null, debianCandidate: string) {
  const bin = mkdtempSync(join(tmpdir(), 'zeku-setup-'));
  const script = (name: string, body: string) => {
    writeFileSync(join(bin, name), `#!/bin/sh\n${body}\n`);
    chmodSync(join(bin, name), 0o755);
  };
  if (node) script('node', `echo ${node}`);
  script('apt-cache', `echo 'nodejs:'; echo '  Installed: (none)'; echo '  Candidate: ${debianCandidate}'`);
  for (const tool of ['apt-get', 'sudo', 'npm', 'dpkg-query']) script(tool, `touch '${join(bin, `${tool}-ran`)}'; exit 1`);
  // Only the stand-ins and the basic tools the script uses: no real node can be found.
  for (const tool of ['sh', 'dirname', 'awk', 'sed', 'grep', 'id', 'touch', 'cat']) symlinkSync(`/usr/bin/${tool}`, join(bin, tool));
  const run = spawnSync('/bin/bash', ['scripts/setup.sh'], { env: { PATH: bin, HOME: bin }, encoding: 'utf8', timeout: 10_000 });
  const ran = ['apt-get', 'sudo', 'npm', 'dpkg-query'].filter((tool) => existsSync(join(bin, `${tool}-ran`)));
  rmSync(bin, { recursive: true, force: true });
  return { status: run.status, stderr: run.stderr, ran };
}

describe('set-up', () => {
  test.each([
    ['v18.19.0', '18.19.0+dfsg-6~deb12u2', 'this machine has v18.19.0'],
    ['v20.18.1', '18.19.0+dfsg-6~deb12u2', 'this machine has v20.18.1'],
    ['v22.11.0', '18.19.0+dfsg-6~deb12u2', 'this machine has v22.11.0'],
    [null, '18.19.0+dfsg-6~deb12u2', 'the package sources offer only 18.19.0+dfsg-6~deb12u2'],
    [null, '(none)', 'there is none here and the package sources offer none'],
  ])('with node %s and Debian offering %s it stops before installing anything', (node, candidate, found) => {
    const run = setupWith(node, candidate);
    expect(run.status).toBe(1);
    expect(run.stderr).toContain(`Zeku's build tools (vite 8.4.3) need Node.js ^20.19.0 || >=22.12.0; ${found}.`);
    expect(run.stderr).toContain('https://nodejs.org/en/download');
    expect(run.ran).toEqual([]);
  });

  test.each([
    ['v20.19.0', '18.19.0'],
    ['v22.12.0', '18.19.0'],
    [null, '22.14.0-1nodesource1'],
  ])('with node %s and Debian offering %s it goes on to the packages', (node, candidate) => {
    const run = setupWith(node, candidate);
    expect(run.stderr).not.toContain('need Node.js');
    expect(run.ran).toContain('dpkg-query');
  });
});
