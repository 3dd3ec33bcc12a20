// The daily reminder's text in the settings: cut to its limit as it is typed, saved on every change.
import { useState } from 'react';
import { clampDailyReminder, DAILY_REMINDER_CHARACTER_LIMIT } from '../../core/workspace';
import { tr, useLanguage } from '../i18n';
import { useShell } from '../panels/shellContext';

const codePoints = (text: string) => [...text].length;

export function ReminderField() {
  useLanguage();
  const { workspace } = useShell();
  // The draft keeps what is typed (blank lines, trailing spaces) while the workspace keeps the text.
  const [draft, setDraft] = useState(() => workspace.dailyReminder());
  return (
    <section className="settings-block">
      <textarea
        className="text-field reminder-field"
        rows={7}
        value={draft}
        placeholder={tr('what-must-not-be-forgotten')}
        aria-label={tr('daily-reminder')}
        data-testid="reminder-field"
        onChange={(event) => {
          const text = clampDailyReminder(event.target.value);
          setDraft(text);
          workspace.setDailyReminder(text);
        }}
      />
      <p className="hint">{tr('characters-value-of-value', { count: codePoints(draft), limit: DAILY_REMINDER_CHARACTER_LIMIT })}</p>
    </section>
  );
}
