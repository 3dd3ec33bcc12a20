// How the versions dialog names a saved moment: "today 14:05" on the current day, otherwise the
// day, the short month, hour and minute in the interface language's locale.

export function formatVersionMoment(at: string, now: Date, locale: string, todayWord: string): string {
  const moment = new Date(at);
  if (Number.isNaN(moment.getTime())) return at;
  const time = moment.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' });
  const sameDay = moment.getFullYear() === now.getFullYear() && moment.getMonth() === now.getMonth() && moment.getDate() === now.getDate();
  if (sameDay) return `${todayWord} ${time}`;
  return moment.toLocaleString(locale, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
}
