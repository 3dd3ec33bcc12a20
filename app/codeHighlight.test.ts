import { describe, expect, test } from 'vitest';
import { renderMarkdownHtml } from '../core/markdown';
import { highlightCodeBlocks } from './codeHighlight';

describe('highlightCodeBlocks', () => {
  test('colours a known language with the class highlighter and keeps the text', async () => {
    const html = renderMarkdownHtml('```js\nconst a = "<b>" && 1;\n```');
    const coloured = await highlightCodeBlocks(html);
    expect(coloured).toMatch(/^<pre><code class="language-js">/);
    expect(coloured).toContain('<span class="tok-keyword">const</span>');
    expect(coloured).toContain('<span class="tok-string">"&lt;b&gt;"</span>');
    expect(coloured.replace(/<\/?span[^>]*>/g, '')).toBe(html);
  });

  test('an alias finds its language; unknown names and untagged blocks stay as they were', async () => {
    expect(await highlightCodeBlocks(renderMarkdownHtml('```C++\nint x = 1;\n```'))).toContain('tok-');
    const unknown = renderMarkdownHtml('```nosuchlang\nx < 1\n```\n\n```\nplain\n```');
    expect(await highlightCodeBlocks(unknown)).toBe(unknown);
  });
});
