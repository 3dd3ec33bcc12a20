// A document store's writer steps aside while the store applies its own transactions.
import type * as Y from 'yjs';

type Writer = (update: Uint8Array, origin: unknown) => void;

/**
 * Yjs encodes every transaction for its update listeners. A store's own transactions (its load, a
 * compaction) reach its writer only to be ignored, and with a large document encoding the load
 * again costs a good part of the start: the writer steps aside while they run. Any other
 * transaction beginning meanwhile (an observer reacting to the load) brings it back first, so that
 * its update is written. `listening` tells whether the writer still belongs on the document (not
 * after the store was destroyed or failed). Returns the function that removes this watch.
 */
export function skipEncodingOwnTransactions(doc: Y.Doc, origin: unknown, writer: Writer, listening: () => boolean): () => void {
  let away = false;
  const back = () => {
    if (!away) return;
    away = false;
    if (listening()) doc.on('update', writer);
  };
  const begin = (transaction: Y.Transaction) => {
    if (transaction.origin !== origin) return back();
    if (away || !listening()) return;
    away = true;
    doc.off('update', writer);
  };
  doc.on('beforeTransaction', begin);
  doc.on('afterAllTransactions', back);
  return () => {
    doc.off('beforeTransaction', begin);
    doc.off('afterAllTransactions', back);
  };
}
