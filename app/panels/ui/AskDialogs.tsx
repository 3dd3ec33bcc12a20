// The two small questions every setting asks: a confirmation (optionally guarded by a word to type)
// and a one-line answer. The platform's blocking boxes are never used: some web views silently
// answer them with "no" or nothing.
import { useRef, useState } from 'react';
import { tr } from '../../i18n';
import { Dialog } from './Dialog';

export interface ConfirmDialogProps {
  title: string;
  description?: string;
  confirmLabel?: string;
  danger?: boolean;
  /** When given, the confirm button works only once the trimmed input equals it exactly. */
  word?: string;
  /** The confirm button takes the focus when the dialog opens (without a word to type). */
  focusConfirm?: boolean;
  onConfirm(): void;
  onClose(): void;
}

export function ConfirmDialog({ title, description, confirmLabel, danger, word, focusConfirm, onConfirm, onClose }: ConfirmDialogProps) {
  const [typed, setTyped] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);
  const allowed = word === undefined || typed.trim() === word;
  const confirm = () => {
    if (!allowed) return;
    onClose();
    onConfirm();
  };
  return (
    <Dialog label={title} onClose={onClose} className="ask-dialog" initialFocus={word !== undefined ? field : focusConfirm ? confirmButton : undefined}>
      <h2>{title}</h2>
      {description && <p>{description}</p>}
      {word !== undefined && (
        <label>
          {tr('type-value-to-confirm', { word })}
          <input
            ref={field}
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') confirm();
            }}
          />
        </label>
      )}
      <div className="dialog-actions">
        <button type="button" onClick={onClose}>
          {tr('cancel')}
        </button>
        <button ref={confirmButton} type="button" className={danger ? 'primary danger' : 'primary'} disabled={!allowed} onClick={confirm}>
          {confirmLabel ?? tr('confirm')}
        </button>
      </div>
    </Dialog>
  );
}

export interface QuestionDialogProps {
  title: string;
  label: string;
  initial?: string;
  placeholder?: string;
  confirmLabel?: string;
  onAnswer(value: string): void;
  onClose(): void;
}

export function QuestionDialog({ title, label, initial = '', placeholder, confirmLabel, onAnswer, onClose }: QuestionDialogProps) {
  const [value, setValue] = useState(initial);
  const field = useRef<HTMLInputElement>(null);
  const answer = () => {
    const clean = value.trim();
    if (!clean) return;
    onClose();
    onAnswer(clean);
  };
  return (
    <Dialog label={title} onClose={onClose} className="ask-dialog" initialFocus={field}>
      <h2>{title}</h2>
      <label>
        {label}
        <input
          ref={field}
          value={value}
          placeholder={placeholder}
          onFocus={(event) => event.target.select()}
          onChange={(event) => setValue(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') answer();
          }}
        />
      </label>
      <div className="dialog-actions">
        <button type="button" onClick={onClose}>
          {tr('cancel')}
        </button>
        <button type="button" className="primary" disabled={!value.trim()} onClick={answer}>
          {confirmLabel ?? tr('done')}
        </button>
      </div>
    </Dialog>
  );
}
