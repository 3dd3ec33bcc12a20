// Addresses leave the program through the shell's opener, to the system's browser; the window itself
// never navigates to a remote page. Every address passes the same filter as the renderer's links.
import { safeUrl } from '../../core/safeUrl';
import { invoke, shellPresent } from '../native';

/** Only addresses with a scheme open outside: a relative one has nothing to open. */
export function externalAddress(raw: string): string | null {
  const address = safeUrl(raw.replace(/^<|>$/g, ''));
  return address !== null && /^[a-z][a-z0-9+.-]*:/i.test(address) ? address : null;
}

/** Opens the address in the system's browser; false when the filter refuses it. */
export function openExternal(raw: string): boolean {
  const address = externalAddress(raw);
  if (address === null) return false;
  if (shellPresent()) void invoke('opener.open_url', { url: address }).catch(() => undefined);
  else window.open(address, '_blank', 'noopener,noreferrer');
  return true;
}
