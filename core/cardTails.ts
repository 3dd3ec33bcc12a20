// Review-progress tails of flashcard lines (" // YYMMDD interval lapses", possibly repeated after a
// merge). Recognised by shape alone; removing them keeps every line on its number.
const TAILS = /( \/\/ \d{6} \d+ \d+)+$/gm;

export function stripCardStates(text: string): string {
  return text.includes(' // ') ? text.replace(TAILS, '') : text;
}
