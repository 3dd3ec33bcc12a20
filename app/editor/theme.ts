// The editor's look: the highlight style over Lezer's tags and the theme. Colours come from the
// stylesheet's variables, so the code palette is the one the reading view uses.
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import { tags as t } from '@lezer/highlight';

const highlightStyle = HighlightStyle.define([
  { tag: t.heading1, fontSize: '1.5em', fontWeight: '600', lineHeight: '1.3' },
  { tag: t.heading2, fontSize: '1.25em', fontWeight: '600' },
  { tag: t.heading3, fontSize: '1.1em', fontWeight: '600' },
  { tag: [t.heading4, t.heading5, t.heading6, t.strong], fontWeight: '600' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strikethrough, textDecoration: 'line-through' },
  { tag: t.link, color: 'var(--accent)', textDecoration: 'underline' },
  { tag: t.url, color: 'var(--fg-dim)' },
  { tag: t.monospace, fontFamily: 'var(--code-font)', color: 'var(--accent-2)' },
  { tag: t.quote, color: 'var(--fg-dim)', fontStyle: 'normal' },
  { tag: t.list, color: 'inherit' },
  { tag: t.processingInstruction, color: 'var(--fg-faint)' },
  { tag: [t.keyword, t.modifier, t.controlKeyword, t.operatorKeyword], color: 'var(--code-keyword)' },
  { tag: [t.string, t.special(t.string), t.regexp], color: 'var(--code-string)' },
  { tag: [t.comment, t.lineComment, t.blockComment, t.docComment], color: 'var(--code-comment)', fontStyle: 'italic' },
  { tag: [t.number, t.bool, t.atom], color: 'var(--code-number)' },
  { tag: [t.typeName, t.className, t.namespace], color: 'var(--code-type)' },
  { tag: [t.function(t.variableName), t.function(t.propertyName), t.definition(t.variableName)], color: 'var(--code-function)' },
  { tag: [t.propertyName, t.attributeName, t.labelName], color: 'var(--code-property)' },
]);

export const editorHighlighting = syntaxHighlighting(highlightStyle);

export const editorTheme = EditorView.theme({
  '&': { height: '100%', fontSize: '15px', backgroundColor: 'transparent' },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: 'inherit', lineHeight: '1.65', paddingTop: '20px' },
  '.cm-content': { width: '100%', padding: '0 20px 40vh', minHeight: '100%', caretColor: 'var(--accent)' },
  '.cm-line': { maxWidth: '46rem', marginInline: 'auto' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--accent)', borderLeftWidth: '2px' },
  '.cm-placeholder': { color: 'var(--fg-faint)' },
  '::selection, .cm-content ::selection': { backgroundColor: 'var(--selection)' },
});
