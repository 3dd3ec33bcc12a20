// The history feature in the workspace shell: the open note is watched for automatic versions, and
// its versions dialog is drawn while it is asked for.
import { useEffect } from 'react';
import { watchNoteForVersions } from '../../noteHistory';
import { useShell } from '../shellContext';
import { VersionsDialog } from './VersionsDialog';

export function NoteHistory() {
  const { nav } = useShell();
  const noteId = nav.noteId;
  // Opening another note stops the old watch, which saves the end of that visit.
  useEffect(() => (noteId ? watchNoteForVersions(noteId) : undefined), [noteId]);
  if (!noteId || !nav.versionsOpen) return null;
  return <VersionsDialog key={noteId} noteId={noteId} onClose={() => nav.setVersionsOpen(false)} />;
}
