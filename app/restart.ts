// Every change of the running program's space ends in a restart of the interface: stores, the
// search index and sync are bound to one space for the life of the process.
let handler: () => void = () => {
  if (typeof location !== 'undefined') location.reload();
};

export function restartApp(): void {
  handler();
}

/** For tests in Node, where there is nothing to reload: records the restart instead. */
export function setRestartHandler(next: () => void): void {
  handler = next;
}
