import { describe, expect, test } from 'vitest';
import { CRASH_MESSAGE_LIMIT, CRASH_STACK_LINES, crashReport, maskTokens } from './crashReport';

function errorWith(name: string, message: string, stack: string): Error {
  const error = new Error(message);
  error.name = name;
  error.stack = stack;
  return error;
}

describe('crash report', () => {
  test.each([
    ['a key-like run of 24 characters', 'key abcdefghijklmnopqrstuvwx end', 'key … end'],
    ['23 characters stay', 'key abcdefghijklmnopqrstuvw end', 'key abcdefghijklmnopqrstuvw end'],
    ['base64 signs count as token characters', 'token=AAAA+BBBB/CCCC_DDDD-EEEE==', '…'],
    ['a dot breaks the run', 'abcdefghijkl.mnopqrstuvwxyz', 'abcdefghijkl.mnopqrstuvwxyz'],
  ])('%s', (_case, input, masked) => {
    expect(maskTokens(input)).toBe(masked);
  });

  test('the message is on one line, masked and never longer than 300 characters', () => {
    const secret = 'Zm9vYmFyYmF6cXV4cXV1eGNvcmdl';
    const report = crashReport(errorWith('TypeError', `bad\n\n  thing ${secret} ${'word '.repeat(200)}`, ''));
    const [head] = report.split('\n');
    expect(head!.startsWith('TypeError: bad thing … word word')).toBe(true);
    expect(head).not.toContain(secret);
    expect(head!.length).toBe(CRASH_MESSAGE_LIMIT);
  });

  test('at most 12 stack lines, trimmed, without query strings, masked, and the repeated message left out', () => {
    const frames = Array.from({ length: 20 }, (_, i) => `    at f${i} (http://127.0.0.1:4173/assets/index.js?v=abc&t=${i}:10:${i})`);
    const token = 'QUJDREVGR0hJSktMTU5PUFFSU1RVVldY';
    frames[1] = `    at g (zeku://app/assets/${token}.js:1:2)`;
    const report = crashReport(errorWith('Error', 'boom', ['Error: boom', ...frames].join('\n')));
    const lines = report.split('\n');
    expect(lines).toHaveLength(1 + CRASH_STACK_LINES);
    expect(lines[0]).toBe('Error: boom');
    expect(lines[1]).toBe('at f0 (http://127.0.0.1:4173/assets/index.js:10:0)');
    // Slashes belong to the run, so the path before the token goes with it.
    expect(lines[2]).toBe('at g (zeku:….js:1:2)');
    expect(report).not.toContain('?v=');
  });

  test('anything thrown gives a report', () => {
    expect(crashReport('plain text')).toBe('Error: plain text');
    expect(crashReport(null)).toBe('Error: null');
  });
});
