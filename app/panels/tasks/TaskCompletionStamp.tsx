// The date a done task was finished; a press shows the time as well, a second press hides it.
import { useState } from 'react';
import { tr } from '../../i18n';
import { stampDate, stampTime } from './taskFormat';

export function TaskCompletionStamp({ completedAt }: { completedAt: string | undefined }) {
  const [showTime, setShowTime] = useState(false);
  const date = completedAt === undefined ? null : stampDate(completedAt);
  if (date === null || completedAt === undefined) return null;
  const time = stampTime(completedAt);
  const announced = tr('completed-at-value', { date, time });
  return (
    <button
      type="button"
      className="completion-stamp"
      data-no-drag
      aria-label={announced}
      title={showTime ? tr('hide-exact-time') : announced}
      onClick={(event) => {
        // Neither the row nor its branch reacts to the stamp.
        event.stopPropagation();
        setShowTime((was) => !was);
      }}
    >
      {showTime ? `${date} ${time}` : date}
    </button>
  );
}
