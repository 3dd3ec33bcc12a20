// The daily reminder: checked when the workspace opens, on every window focus and whenever the page
// becomes visible; shown once per reminder day and space. Its Enter is spent on dismissing it, so a
// key meant for the reminder never types into the note beneath.
import { useEffect, useRef, useState } from 'react';
import { tr, useLanguage } from '../i18n';
import { useQuery } from '../panels/hooks';
import { useShell } from '../panels/shellContext';
import { Dialog } from '../panels/ui/Dialog';
import { takesKeys } from '../panels/ui/takesKeys';
import { SPACE_ID } from '../store';
import { markDailyReminderShown, shouldShowDailyReminder } from './dailyReminder';

export function DailyReminder() {
  const { workspace } = useShell();
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const check = () => {
      if (document.visibilityState === 'visible' && workspace.dailyReminder().trim() !== '' && shouldShowDailyReminder(SPACE_ID)) setOpen(true);
    };
    check();
    window.addEventListener('focus', check);
    document.addEventListener('visibilitychange', check);
    return () => {
      window.removeEventListener('focus', check);
      document.removeEventListener('visibilitychange', check);
    };
  }, [workspace]);
  if (!open) return null;
  return (
    <DailyReminderDialog
      onDismiss={() => {
        markDailyReminderShown(SPACE_ID);
        setOpen(false);
      }}
    />
  );
}

function DailyReminderDialog({ onDismiss }: { onDismiss(): void }) {
  useLanguage();
  const text = useQuery((ws) => ws.dailyReminder(), []);
  const ok = useRef<HTMLButtonElement>(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  useEffect(() => {
    // Caught before anything beneath sees it: the editor, a list, a button.
    const onKey = (event: KeyboardEvent) => {
      if (!takesKeys(ok.current)) return;
      if (event.key !== 'Enter' || event.isComposing || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      dismiss.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
  return (
    <Dialog label={tr('daily-reminder')} onClose={onDismiss} className="daily-reminder-dialog" initialFocus={ok}>
      <h2>{tr('daily-reminder')}</h2>
      <p className="daily-reminder-text" dir="auto" data-testid="daily-reminder-text">
        {text}
      </p>
      <div className="dialog-buttons">
        <button ref={ok} type="button" className="primary" onClick={onDismiss}>
          {tr('close-reminder')}
        </button>
      </div>
    </Dialog>
  );
}
