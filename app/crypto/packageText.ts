// The outer shape shared by the files that carry keys between devices: a JSON object with a
// `format` name and the version 1. Everything inside is checked by the reader of each format.
export function readPackageObject(text: string, format: string): Record<string, unknown> | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const pack = value as Record<string, unknown>;
  return pack.format === format && pack.v === 1 ? pack : null;
}
