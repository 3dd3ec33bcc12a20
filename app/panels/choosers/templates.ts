// Templates: any active note carrying the templates tag. Inserting one fills in the date and time.

/** Every {{date}} and {{time}} replaced; nothing else in the body changes. */
export function fillPlaceholders(body: string, time: Date, locale: string): string {
  if (!body.includes('{{')) return body;
  const date = time.toLocaleDateString(locale, { day: 'numeric', month: 'short', year: 'numeric' });
  const clock = time.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
  return body.replaceAll('{{date}}', date).replaceAll('{{time}}', clock);
}
