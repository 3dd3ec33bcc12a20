import { afterEach, describe, expect, test } from 'vitest';
import { emit, invoke, listen, NoShellError, SHELL_EVENT, shellPresent, windowLabel } from './native';

const globals = globalThis as Record<string, unknown>;

/** A page as the shell prepares it: the marker and a channel that records what is sent. */
function fakeShellPage(answer: (message: { cmd: string; args: unknown }) => Promise<unknown>) {
  const sent: unknown[] = [];
  const page = new EventTarget() as EventTarget & Record<string, unknown>;
  page.__ZEKU_SHELL__ = { label: 'note-1', platform: 'linux', version: '0.9.16', identifier: 'app.zeku.desktop' };
  page.webkit = {
    messageHandlers: {
      zeku: {
        postMessage: (message: { cmd: string; args: unknown }) => {
          sent.push(message);
          return answer(message);
        },
      },
    },
  };
  globals.window = page;
  return { page, sent };
}

afterEach(() => {
  delete globals.window;
});

describe('without a shell', () => {
  test('reports no shell and refuses every command', async () => {
    expect(shellPresent()).toBe(false);
    expect(windowLabel()).toBeNull();
    await expect(invoke('biometric_state', {})).rejects.toBeInstanceOf(NoShellError);
    globals.window = new EventTarget(); // a browser page: a window, but no marker
    expect(shellPresent()).toBe(false);
    await expect(invoke('native_paste', {})).rejects.toThrow('no desktop shell: native_paste is unavailable');
    expect(listen('x', () => {})).toBeTypeOf('function');
  });
});

describe('inside the shell', () => {
  test('sends the command name with its arguments and passes the answer or the error text back', async () => {
    const { sent } = fakeShellPage(async ({ cmd }) => {
      if (cmd === 'portable_update') throw new Error('not a portable build');
      return { available: false, slots: [] };
    });
    expect(shellPresent()).toBe(true);
    expect(windowLabel()).toBe('note-1');
    await expect(invoke('biometric_state', {})).resolves.toEqual({ available: false, slots: [] });
    await expect(invoke('portable_update', { url: 'u', signature: 's' })).rejects.toThrow(/^not a portable build$/);
    await emit('saved', { id: 1 });
    expect(sent).toEqual([
      { cmd: 'biometric_state', args: {} },
      { cmd: 'portable_update', args: { url: 'u', signature: 's' } },
      { cmd: 'event.emit', args: { event: 'saved', payload: { id: 1 } } },
    ]);
  });

  test('delivers shell events to the listeners of that event name until they stop listening', () => {
    const { page } = fakeShellPage(async () => null);
    const seen: unknown[] = [];
    const stop = listen<number>('tick', (e) => seen.push([e.payload, e.source]));
    const fire = (event: string, payload: unknown) =>
      page.dispatchEvent(new CustomEvent(SHELL_EVENT, { detail: { event, payload, source: 'main' } }));
    fire('tick', 1);
    fire('other', 2);
    stop();
    fire('tick', 3);
    expect(seen).toEqual([[1, 'main']]);
  });
});
