import { describe, expect, it } from 'vitest';
import { parseClientMessage, parseServerMessage } from './messages';

const long = (n: number) => 'x'.repeat(n);

describe('parseClientMessage', () => {
  it.each([
    ['not JSON', 'nope', null],
    ['an array', '[1]', null],
    ['no t', '{"doc":"a"}', null],
    ['ping without doc, extras dropped', '{"t":"ping","doc":5,"x":1}', { t: 'ping' }],
    ['sub with a 201-character doc', JSON.stringify({ t: 'sub', doc: long(201), since: 0 }), null],
    ['sub with a 200-character doc', JSON.stringify({ t: 'sub', doc: long(200), since: 3 }), { t: 'sub', doc: long(200), since: 3 }],
    ['sub with an empty doc', '{"t":"sub","doc":"","since":0}', null],
    ['sub with a non-numeric since', '{"t":"sub","doc":"a","since":"9"}', { t: 'sub', doc: 'a', since: 0 }],
    ['sub with a request id', '{"t":"sub","doc":"a","since":2,"requestId":"r"}', { t: 'sub', doc: 'a', since: 2, requestId: 'r' }],
    ['sub with a numeric request id', '{"t":"sub","doc":"a","since":2,"requestId":5}', null],
    ['push with an empty request id', '{"t":"push","doc":"a","payload":"AA==","requestId":""}', null],
    ['push with a 101-character request id', JSON.stringify({ t: 'push', doc: 'a', payload: 'AA==', requestId: long(101) }), null],
    ['push with a 100-character request id', JSON.stringify({ t: 'push', doc: 'a', payload: 'AA==', requestId: long(100) }), { t: 'push', doc: 'a', payload: 'AA==', requestId: long(100) }],
    ['push without payload', '{"t":"push","doc":"a"}', null],
    ['push, extras dropped', '{"t":"push","doc":"a","payload":"AA==","clock":4}', { t: 'push', doc: 'a', payload: 'AA==' }],
    ['snap with a string clock', '{"t":"snap","doc":"a","clock":"4","payload":"AA=="}', null],
    ['snap drops its request id', '{"t":"snap","doc":"a","clock":4,"payload":"AA==","requestId":"r"}', { t: 'snap', doc: 'a', clock: 4, payload: 'AA==' }],
    ['unknown t', '{"t":"hello","doc":"a"}', null],
  ])('%s', (_name, raw, expected) => {
    expect(parseClientMessage(raw)).toEqual(expected);
  });
});

describe('parseServerMessage', () => {
  it.each([
    ['pong', '{"t":"pong"}', true],
    ['error without doc', '{"t":"error","message":"account-full"}', true],
    ['error with a numeric doc', '{"t":"error","message":"x","doc":3}', false],
    ['ack', '{"t":"ack","doc":"a","clock":3,"requestId":"r"}', true],
    ['ack without clock', '{"t":"ack","doc":"a"}', false],
    ['sync with updates', '{"t":"sync","doc":"a","clock":3,"updates":["AA=="],"journal":{"count":1,"bytes":1}}', true],
    ['sync with a non-string update', '{"t":"sync","doc":"a","clock":3,"updates":[1]}', false],
    ['a page with more to come', '{"t":"sync","doc":"a","clock":3,"updates":["AA=="],"more":true,"requestId":"r"}', true],
    ['a page with a non-boolean more', '{"t":"sync","doc":"a","clock":3,"updates":[],"more":1}', false],
    ['update without payload', '{"t":"update","doc":"a","clock":3}', false],
    ['garbage', '}{', false],
  ])('%s', (_name, raw, accepted) => {
    expect(parseServerMessage(raw) !== null).toBe(accepted);
  });
});
