// The shell's embedded asset table follows the built files themselves: a file changed, added or
// removed by any build of the interface regenerates it, with or without the build's stamp, and
// source maps never go in.
import { describe, expect, test } from 'vitest';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const BUILD = resolve('build/embed-check');

function cmake(args: string[]): string {
  const run = spawnSync('cmake', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`cmake ${args.join(' ')} failed:\n${run.stdout}\n${run.stderr}`);
  return run.stdout;
}

/** Writes a file, plainly later than the table built before (file times are exact to the nanosecond). */
function write(file: string, text: string): void {
  spawnSync('sleep', ['0.05']);
  writeFileSync(file, text);
}

describe('the embedded asset table', () => {
  test('is rebuilt whenever a built file changes, appears or goes, and holds no source map', () => {
    const dist = mkdtempSync(join(tmpdir(), 'zeku-dist-'));
    try {
      mkdirSync(join(dist, 'assets'));
      write(join(dist, '.stamp'), '');
      write(join(dist, 'index.html'), '<!doctype html>');
      write(join(dist, 'assets', 'a.js'), 'first');
      write(join(dist, 'assets', 'a.js.map'), '{}');
      rmSync(BUILD, { recursive: true, force: true });
      cmake(['-S', 'shell/tests/embed_project', '-B', BUILD, `-DZEKU_CHECK_DIST=${dist}`]);
      const table = join(BUILD, 'table.cpp');
      const build = () => {
        cmake(['--build', BUILD]);
        return { text: readFileSync(table, 'utf8'), time: statSync(table).mtimeMs };
      };

      const first = build();
      expect(first.text).toContain('"/assets/a.js"');
      expect(first.text).toContain('"/index.html"');
      expect(first.text).not.toContain('.map');
      expect(build().time).toBe(first.time); // nothing changed, nothing rebuilt

      write(join(dist, 'assets', 'a.js'), 'second, longer contents');
      const changed = build();
      expect(changed.text).not.toBe(first.text);

      write(join(dist, 'assets', 'b.js'), 'new');
      expect(build().text).toContain('"/assets/b.js"');

      spawnSync('sleep', ['0.05']);
      rmSync(join(dist, 'assets', 'b.js'));
      const removed = build();
      expect(removed.text).not.toContain('"/assets/b.js"');
      expect(removed.text).toBe(changed.text);
    } finally {
      rmSync(dist, { recursive: true, force: true });
    }
  });
});
