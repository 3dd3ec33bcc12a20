// The versions dialog of the open note: saved moments on the left, what changed since the selected
// one on the right, with naming, saving and restoring. The note's current text is read once, when
// the dialog opens.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Id } from '../../../core/ids';
import type { NoteVersion } from '../../../core/model';
import { diffLines, type DiffLine } from '../../../core/diff';
import { localeTag, tr, useLanguage } from '../../i18n';
import { listNoteVersions, nameNoteVersion, readNoteVersionText, restoreNoteVersion, saveNoteVersion } from '../../noteHistory';
import { withNoteBody } from '../../store';
import { useQuery } from '../hooks';
import { QuestionDialog } from '../ui/AskDialogs';
import { Dialog } from '../ui/Dialog';
import { formatVersionMoment } from './versionMoment';
import './history.css';

type Reading = { versionId: Id; text: string } | { versionId: Id; failed: true };

/** Lines drawn together: a block is drawn once it comes near the view, and then stays. */
const DIFF_BLOCK_LINES = 200;
/** The height a block not yet drawn stands in with, per line (the diff's line height). */
const DIFF_LINE_PX = 20;

function inBlocks(lines: readonly DiffLine[]): DiffLine[][] {
  const blocks: DiffLine[][] = [];
  for (let at = 0; at < lines.length; at += DIFF_BLOCK_LINES) blocks.push(lines.slice(at, at + DIFF_BLOCK_LINES));
  return blocks;
}

function DiffBlock({ lines }: { lines: readonly DiffLine[] }) {
  const box = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState(false);
  useEffect(() => {
    const element = box.current;
    if (!element || drawn) return;
    const watch = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setDrawn(true);
    }, { rootMargin: '1200px 0px' });
    watch.observe(element);
    return () => watch.disconnect();
  }, [drawn]);
  return (
    <div ref={box} className="diff-block" style={drawn ? undefined : { height: lines.length * DIFF_LINE_PX }}>
      {drawn &&
        lines.map((line, index) => (
          <div key={index} className={`diff-${line.kind}`} data-kind={line.kind}>
            {line.text === '' ? ' ' : line.text}
          </div>
        ))}
    </div>
  );
}

function Comparison({ past, current }: { past: string; current: string }) {
  const lines = useMemo(() => diffLines(past, current), [past, current]);
  const blocks = useMemo(() => inBlocks(lines), [lines]);
  if (lines.length === 0) return <p className="hint">{tr('the-text-is-identical-to-the-current-version')}</p>;
  return (
    <>
      <p className="version-legend">
        <span className="diff-removed">{tr('in-this-version')}</span> <span className="diff-added">{tr('now')}</span>
      </p>
      <div className="version-diff selectable" data-testid="version-diff">
        {blocks.map((block, at) => (
          <DiffBlock key={at} lines={block} />
        ))}
      </div>
    </>
  );
}

export function VersionsDialog({ noteId, onClose }: { noteId: Id; onClose(): void }) {
  const [language] = useLanguage();
  const closeButton = useRef<HTMLButtonElement>(null);
  const versions = useQuery(() => listNoteVersions(noteId), [noteId]);
  const [current, setCurrent] = useState<string | null>(null);
  const [selectedId, setSelectedId] = useState<Id | null>(null);
  const [reading, setReading] = useState<Reading | null>(null);
  const [asking, setAsking] = useState<'save' | 'name' | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const selected = versions.find((version) => version.id === selectedId) ?? null;

  useEffect(() => {
    let wanted = true;
    withNoteBody(noteId, (text) => text.toString()).then(
      (text) => wanted && setCurrent(text),
      () => wanted && setCurrent(''),
    );
    return () => {
      wanted = false;
    };
  }, [noteId]);

  // The selection, not the version record: naming a version must not read its text again.
  const selectedSnapshot = selected?.snapshot;
  useEffect(() => {
    if (!selected) return;
    let wanted = true;
    const versionId = selected.id;
    readNoteVersionText(noteId, selected).then(
      (text) => wanted && setReading({ versionId, text }),
      () => wanted && setReading({ versionId, failed: true }),
    );
    return () => {
      wanted = false;
    };
  }, [noteId, selectedId, selectedSnapshot]);

  const run = async (work: () => Promise<unknown>, message: Parameters<typeof tr>[0]): Promise<boolean> => {
    setBusy(true);
    setFailure(null);
    try {
      await work();
      return true;
    } catch {
      setFailure(tr(message));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const restore = async (version: NoteVersion) => {
    if (await run(() => restoreNoteVersion(noteId, version), 'could-not-restore-this-version')) onClose();
  };

  const now = new Date();
  const momentOf = (version: NoteVersion) => formatVersionMoment(version.at, now, localeTag(language), tr('today-2'));
  const shown = reading && reading.versionId === selectedId ? reading : null;

  return (
    <Dialog label={tr('note-history')} onClose={onClose} className="versions-dialog" initialFocus={closeButton}>
      <header className="versions-header">
        <div>
          <h2>{tr('note-history')}</h2>
          <p className="hint">{tr('saved-moments-on-the-left-changes-since-then-on-the-right')}</p>
        </div>
        <button ref={closeButton} type="button" className="icon-button" title={tr('close-history')} aria-label={tr('close-history')} onClick={onClose}>
          ×
        </button>
      </header>
      <div className="versions-body">
        <div className="versions-list">
          <button type="button" disabled={busy} onClick={() => setAsking('save')}>
            {tr('save-current-version')}
          </button>
          {versions.length === 0 ? (
            <p className="hint">{tr('no-versions-yet-zeku-records-them-while-you-edit-and-important-moments-can-be-saved-manually')}</p>
          ) : (
            <ul>
              {versions.map((version) => (
                <li key={version.id}>
                  <button
                    type="button"
                    className="version-row"
                    data-testid="version-row"
                    aria-pressed={version.id === selectedId}
                    onClick={() => setSelectedId(version.id)}
                  >
                    {version.label ? <strong>{version.label}</strong> : <span aria-hidden="true">·</span>} <span className="version-moment">{momentOf(version)}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="versions-detail" data-testid="version-detail">
          {!selected ? (
            <p className="hint">{tr('select-a-version-on-the-left')}</p>
          ) : (
            <>
              <div className="versions-actions">
                <button type="button" disabled={busy} onClick={() => setAsking('name')}>
                  {tr('name-2')}
                </button>
                <button type="button" className="primary" disabled={busy || !shown || 'failed' in shown} onClick={() => void restore(selected)}>
                  {tr('restore-this-version')}
                </button>
              </div>
              {failure && <p className="error" role="alert">{failure}</p>}
              {shown && 'failed' in shown && <p className="error">{tr('could-not-read-this-version')}</p>}
              {shown && 'text' in shown && current !== null && <Comparison past={shown.text} current={current} />}
            </>
          )}
          {!selected && failure && <p className="error" role="alert">{failure}</p>}
        </div>
      </div>
      {asking === 'save' && (
        <QuestionDialog
          title={tr('save-version')}
          label={tr('name')}
          placeholder={tr('for-example-before-editing')}
          confirmLabel={tr('save')}
          onClose={() => setAsking(null)}
          onAnswer={(name) => void run(() => saveNoteVersion(noteId, name), 'could-not-complete-the-operation')}
        />
      )}
      {asking === 'name' && selected && (
        <QuestionDialog
          title={tr('version-name')}
          label={tr('name')}
          initial={selected.label ?? ''}
          confirmLabel={tr('save')}
          onClose={() => setAsking(null)}
          onAnswer={(name) => void run(async () => nameNoteVersion(noteId, selected.id, name), 'could-not-complete-the-operation')}
        />
      )}
    </Dialog>
  );
}
