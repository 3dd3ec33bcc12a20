// What the rest of the interface uses of the editor, as one module loaded apart from the first
// screen: the editor and its languages are a large share of the code, and the list of notes does
// not need them to appear.
export { EditorPane } from './EditorPane';
export { ReadingView } from './ReadingView';
export { requestInsertBlock, revealHeading } from './activeSurface';
export { insertWikiLinkAtPoint } from './wikiLinks';
