/**
 * The index holds the whole text, title line included: a match in the title would otherwise show
 * the title twice, once as the result's title and again at the start of its snippet.
 */
export function snippetWithoutTitle(snippet: string, title: string): string {
  const wanted = title.trim();
  if (wanted === '') return snippet;
  const rest = snippet.startsWith('…') ? snippet.slice(1) : snippet;
  if (!rest.startsWith(wanted)) return snippet;
  const after = rest.slice(wanted.length).replace(/^\s+/, '');
  return after === '' ? snippet : after;
}
