// Empty databases and an empty localStorage: a fresh device, or a fresh profile of one.
import { beforeEach } from 'vitest';
import { installFreshIndexedDB } from './indexedDB';
import { installLocalStorage } from './localStorage';

export function installFreshStorage(): void {
  installFreshIndexedDB();
  installLocalStorage();
}

/** A fresh device before every test of the calling file. */
export function useFreshStorage(): void {
  beforeEach(installFreshStorage);
}
