import { describe, expect, it } from 'vitest';
import { byOrder, orderAtEnd, orderBetween, orderForPlacement } from './order';

describe('orderBetween', () => {
  it.each([
    [null, null, 0],
    [null, 0, -1024],
    [0, null, 1024],
    [0, 1024, 512],
    [-3, 5, 1],
    [7, 7, 7],
  ])('(%s, %s) → %s', (before, after, key) => {
    expect(orderBetween(before, after)).toBe(key);
  });
});

describe('orderAtEnd', () => {
  it.each([
    { orders: [], key: 0 },
    { orders: [5, -3, 2000], key: 3024 },
    { orders: [-5000], key: -3976 },
  ])('$orders → $key', ({ orders, key }) => {
    expect(orderAtEnd(orders.map((order) => ({ order })))).toBe(key);
  });
});

describe('byOrder', () => {
  it('orders by key, then by identifier for equal keys', () => {
    const items = [
      { id: 'C', order: 1 },
      { id: 'B', order: 1 },
      { id: 'A', order: 2 },
      { id: 'D', order: -1 },
    ];
    expect([...items].sort(byOrder).map((item) => item.id)).toEqual(['D', 'B', 'C', 'A']);
    expect([...items].reverse().sort(byOrder).map((item) => item.id)).toEqual(['D', 'B', 'C', 'A']);
  });
});

describe('placement before a sibling', () => {
  const siblings = [
    { id: 'a', order: 0 },
    { id: 'b', order: 1024 },
    { id: 'c', order: 2048 },
  ];
  const key = (s: { order: number }): number => s.order;
  it.each([
    { before: 'a', expected: -1024 },
    { before: 'b', expected: 512 },
    { before: 'c', expected: 1536 },
    { before: undefined, expected: 3072 },
    { before: 'missing', expected: 3072 },
  ])('before $before → $expected', ({ before, expected }) => {
    expect(orderForPlacement(siblings, key, before)).toBe(expected);
  });
  it('places into an empty list at 0', () => {
    expect(orderForPlacement([], key, 'x')).toBe(0);
  });
});
