// Keys heard on the whole document or window act for a part of the workspace only while that part
// takes input. Under the PIN lock (and the storage-failure cover) the workspace stays mounted but
// inert: a key typed into the lock must not open, close or change anything behind it.
export function takesKeys(element: Element | null | undefined): boolean {
  return element != null && element.isConnected && element.closest('[inert]') === null;
}
