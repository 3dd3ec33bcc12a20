// Every message that crosses the sync socket, and the receiving side's parse of a client message.
// Messages are JSON text, one per WebSocket text frame; payloads are base64 strings the server
// stores and relays without reading.

/** The server's per-document logical time; 0 means from the very beginning. */
export type Clock = number;
/** The name under which the server keeps one shared document: 1 to 200 characters. */
export type DocId = string;

export const MAX_DOC_ID_LENGTH = 200;
export const MAX_REQUEST_ID_LENGTH = 100;

/** The query parameter that carries the bearer token on the socket's URL. */
export const TOKEN_PARAM = 'token';
/** The sync endpoint's path on an account server. */
export const SYNC_PATH = '/sync';
/** The plain HTTP path a server answers for diagnosis. */
export const HEALTH_PATH = '/health';

/** Refusal codes a client tells apart; any other `message` is a refusal of unknown cause. */
export const ACCOUNT_FULL = 'account-full';
export const UPDATE_TOO_LARGE = 'update-too-large';
/** What a server from before the ping answers a ping with. */
export const LEGACY_UNKNOWN_MESSAGE = 'Непонятное сообщение';

export interface SubscribeMessage {
  t: 'sub';
  doc: DocId;
  since: Clock;
  requestId?: string;
}

export interface PushMessage {
  t: 'push';
  doc: DocId;
  payload: string;
  requestId?: string;
}

export interface SnapshotMessage {
  t: 'snap';
  doc: DocId;
  clock: Clock;
  payload: string;
}

export interface PingMessage {
  t: 'ping';
}

export type ClientMessage = SubscribeMessage | PushMessage | SnapshotMessage | PingMessage;

export interface JournalSize {
  count: number;
  bytes: number;
}

export interface SyncMessage {
  t: 'sync';
  doc: DocId;
  clock: Clock;
  updates: string[];
  requestId?: string;
  journal?: JournalSize;
  /** Set on every page of a catch-up but the last: the catch-up is complete only after that one. */
  more?: boolean;
}

export interface UpdateMessage {
  t: 'update';
  doc: DocId;
  clock: Clock;
  payload: string;
}

export interface AckMessage {
  t: 'ack';
  doc: DocId;
  clock: Clock;
  requestId?: string;
}

export interface ErrorMessage {
  t: 'error';
  message: string;
  doc?: DocId;
  requestId?: string;
}

export interface PongMessage {
  t: 'pong';
}

export type ServerMessage = SyncMessage | UpdateMessage | AckMessage | ErrorMessage | PongMessage;

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isDocId(value: unknown): value is DocId {
  return typeof value === 'string' && value.length >= 1 && value.length <= MAX_DOC_ID_LENGTH;
}

/** Absent, or a string of 1 to 100 characters. */
function requestIdAcceptable(value: unknown): boolean {
  return value === undefined || (typeof value === 'string' && value.length >= 1 && value.length <= MAX_REQUEST_ID_LENGTH);
}

/** The receiving side's parse: trusts nothing, keeps only the members each message defines. */
/** The JSON object in a text frame, or null for anything else. */
function parseObject(raw: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(raw);
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

export function parseClientMessage(raw: string): ClientMessage | null {
  const value = parseObject(raw);
  if (!value || !('t' in value)) return null;
  if (value.t === 'ping') return { t: 'ping' };
  const doc = value.doc;
  if (!isDocId(doc)) return null;
  if (value.t === 'sub') {
    if (!requestIdAcceptable(value.requestId)) return null;
    const since = typeof value.since === 'number' ? value.since : 0;
    return typeof value.requestId === 'string' ? { t: 'sub', doc, since, requestId: value.requestId } : { t: 'sub', doc, since };
  }
  if (value.t === 'push' && typeof value.payload === 'string') {
    if (!requestIdAcceptable(value.requestId)) return null;
    const payload = value.payload;
    return typeof value.requestId === 'string' ? { t: 'push', doc, payload, requestId: value.requestId } : { t: 'push', doc, payload };
  }
  if (value.t === 'snap' && typeof value.payload === 'string' && typeof value.clock === 'number') {
    return { t: 'snap', doc, clock: value.clock, payload: value.payload };
  }
  return null;
}

/** The client's read of a server message: null for anything that is not one of the five shapes. */
export function parseServerMessage(raw: string): ServerMessage | null {
  const value = parseObject(raw);
  if (!value) return null;
  const optionalString = (v: unknown) => v === undefined || typeof v === 'string';
  switch (value.t) {
    case 'pong':
      return { t: 'pong' };
    case 'error':
      if (typeof value.message !== 'string' || !optionalString(value.doc) || !optionalString(value.requestId)) return null;
      return value as unknown as ErrorMessage;
    case 'ack':
      if (!isDocId(value.doc) || typeof value.clock !== 'number' || !optionalString(value.requestId)) return null;
      return value as unknown as AckMessage;
    case 'update':
      if (!isDocId(value.doc) || typeof value.clock !== 'number' || typeof value.payload !== 'string') return null;
      return value as unknown as UpdateMessage;
    case 'sync': {
      if (!isDocId(value.doc) || typeof value.clock !== 'number' || !optionalString(value.requestId)) return null;
      if (!Array.isArray(value.updates) || !value.updates.every((u) => typeof u === 'string')) return null;
      const journal = value.journal;
      if (journal !== undefined && !isRecord(journal)) return null;
      if (value.more !== undefined && typeof value.more !== 'boolean') return null;
      return value as unknown as SyncMessage;
    }
    default:
      return null;
  }
}
