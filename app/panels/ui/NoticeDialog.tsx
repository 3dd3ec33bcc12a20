// A notice the person reads and closes: a title, one paragraph and a close button that has the focus.
import { useRef } from 'react';
import { tr } from '../../i18n';
import { Dialog } from './Dialog';

export function NoticeDialog({ title, text, testId, onClose }: { title: string; text: string; testId: string; onClose(): void }) {
  const closeButton = useRef<HTMLButtonElement>(null);
  return (
    <Dialog label={title} onClose={onClose} className="ask-dialog" initialFocus={closeButton}>
      <h2>{title}</h2>
      <p data-testid={testId}>{text}</p>
      <div className="dialog-actions">
        <button ref={closeButton} type="button" className="primary" onClick={onClose}>
          {tr('close')}
        </button>
      </div>
    </Dialog>
  );
}
