/**
 * The first `limit` UTF-16 code units of `text`, one fewer when the cut would split a surrogate
 * pair: a half character would be stored differently by different devices.
 */
export function cutCodeUnits(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit;
  return text.slice(0, Math.max(0, end));
}

/** The first `limit` code points of `text`; a character outside the BMP counts once. */
export function takeCodePoints(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let units = 0;
  let points = 0;
  for (const ch of text) {
    if (points === limit) break;
    units += ch.length;
    points++;
  }
  return text.slice(0, units);
}
