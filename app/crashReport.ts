// The crash report: what an error that escaped is turned into before it is stored or shown. It may
// hold fragments of notes or keys, so long token-like runs are masked and everything is cut short.

/** At most this many characters of the error's name and message. */
export const CRASH_MESSAGE_LIMIT = 300;
/** At most this many lines of the stack. */
export const CRASH_STACK_LINES = 12;

// Runs of 24 or more characters that could be a key, a token or encoded data.
const TOKEN_RUN = /[A-Za-z0-9+/_=-]{24,}/g;
// A query string in a stack line's address, up to the line and column numbers or the closing bracket.
const QUERY = /\?[^\s:)]*/g;

export function maskTokens(text: string): string {
  return text.replace(TOKEN_RUN, '…');
}

interface ErrorLike {
  name?: unknown;
  message?: unknown;
  stack?: unknown;
}

function describe(error: unknown): { name: string; message: string; stack: string } {
  if (error !== null && typeof error === 'object') {
    const like = error as ErrorLike;
    return {
      name: typeof like.name === 'string' ? like.name : 'Error',
      message: typeof like.message === 'string' ? like.message : '',
      stack: typeof like.stack === 'string' ? like.stack : '',
    };
  }
  return { name: 'Error', message: String(error), stack: '' };
}

/**
 * The report: the error's name and message on one line (white space collapsed, masked, cut to 300
 * characters), then up to 12 stack lines, each trimmed, masked and without query strings.
 */
export function crashReport(error: unknown): string {
  const { name, message, stack } = describe(error);
  const head = maskTokens(`${name}: ${message}`.replace(/\s+/g, ' ').trim()).slice(0, CRASH_MESSAGE_LIMIT);
  const lines = stack
    .split('\n')
    .map((line) => line.trim())
    // Engines that begin the stack with the message repeat what the first line already says.
    .filter((line, index) => line !== '' && !(index === 0 && !/^at |@/.test(line) && line.startsWith(name)))
    .slice(0, CRASH_STACK_LINES)
    .map((line) => maskTokens(line.replace(QUERY, '')));
  return [head, ...lines].join('\n');
}
