// Colours code blocks in the client, where the grammars live; the renderer stays synchronous and
// usable without them. Grammars come from the list the editor uses and are loaded on first use.
import type { LanguageDescription, Language } from '@codemirror/language';
import { classHighlighter, highlightCode } from '@lezer/highlight';
import { escapeText } from '../core/htmlEscape';
import { loadCodeLanguages } from './codeLanguages';

const BLOCK = /<pre><code class="language-([\p{L}\p{N}_#+.-]+)">([\s\S]*?)<\/code><\/pre>/gu;
const grammars = new Map<string, Promise<Language | null>>();

async function findLanguage(name: string): Promise<Language | null> {
  try {
    const languages = await loadCodeLanguages();
    const description: LanguageDescription | undefined = languages.find(
      (candidate) => candidate.name.toLowerCase() === name || candidate.alias.includes(name),
    );
    if (!description) return null;
    const support = await description.load();
    return support.language;
  } catch {
    // A grammar that cannot load leaves its blocks uncoloured.
    return null;
  }
}

function grammar(name: string): Promise<Language | null> {
  let found = grammars.get(name);
  if (!found) {
    found = findLanguage(name);
    grammars.set(name, found);
  }
  return found;
}

function unescape(html: string): string {
  return html.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
}

function colour(language: Language, code: string): string {
  const out: string[] = [];
  highlightCode(
    code,
    language.parser.parse(code),
    classHighlighter,
    (text, classes) => out.push(classes ? `<span class="${classes}">${escapeText(text)}</span>` : escapeText(text)),
    () => out.push('\n'),
  );
  return out.join('');
}

export async function highlightCodeBlocks(html: string): Promise<string> {
  const names = new Set<string>();
  for (const match of html.matchAll(BLOCK)) names.add((match[1] ?? '').toLowerCase());
  if (names.size === 0) return html;
  const loaded = new Map<string, Language | null>();
  await Promise.all([...names].map(async (name) => loaded.set(name, await grammar(name))));
  return html.replace(BLOCK, (block, name: string, body: string) => {
    const language = loaded.get(name.toLowerCase());
    if (!language) return block;
    try {
      return `<pre><code class="language-${name}">${colour(language, unescape(body))}</code></pre>`;
    } catch {
      return block;
    }
  });
}
