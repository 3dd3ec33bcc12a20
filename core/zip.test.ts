import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { crc32, zipTextFiles, ZipTooLargeError } from './zip';

const dirs: string[] = [];
afterEach(() => {
  for (const dir of dirs.splice(0)) rmSync(dir, { recursive: true, force: true });
});

describe('zipTextFiles', () => {
  test('crc32 of the standard check string', () => {
    expect(crc32(new TextEncoder().encode('123456789'))).toBe(0xcbf43926);
  });

  test('an ordinary unpacker tests the archive and unpacks every file byte for byte', () => {
    const files = [
      { path: 'Мои заметки — 2026-01-02 03-04-05/notes/active/20260101000000.md', content: '# Қазақ 😀\n[[Link]]' },
      { path: 'Мои заметки — 2026-01-02 03-04-05/tasks.md', content: '# Задачи\n' },
      { path: 'Мои заметки — 2026-01-02 03-04-05/empty.json', content: '' },
    ];
    const dir = mkdtempSync(join(tmpdir(), 'zeku-zip-'));
    dirs.push(dir);
    writeFileSync(join(dir, 'out.zip'), zipTextFiles(files, new Date(2026, 0, 2, 3, 4, 5)));
    expect(execFileSync('unzip', ['-tq', 'out.zip'], { cwd: dir, encoding: 'utf8' })).toContain('No errors');
    // Python's reader honours the UTF-8 name flag whatever the locale, as current desktop unpackers do.
    execFileSync('python3', ['-c', 'import zipfile; zipfile.ZipFile("out.zip").extractall("x")'], { cwd: dir });
    for (const file of files) expect(readFileSync(join(dir, 'x', file.path), 'utf8')).toBe(file.content);
    const listing = execFileSync('unzip', ['-l', 'out.zip'], { cwd: dir, encoding: 'utf8' });
    expect(listing).toContain('2026-01-02 03:04');
  });

  test('more entries than the classic format can count are refused, not written as a broken archive', () => {
    const files = Array.from({ length: 65_536 }, (_, i) => ({ path: `n${i}.md`, content: '' }));
    expect(() => zipTextFiles(files, new Date())).toThrow(ZipTooLargeError);
    expect(zipTextFiles(files.slice(1), new Date()).byteLength).toBeGreaterThan(65_535 * 46);
  });
});
