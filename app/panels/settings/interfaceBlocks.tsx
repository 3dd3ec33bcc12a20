// The Interface section's blocks that exist in this build: the views, appearance (the theme), the
// editor, language and the service tags.
import { useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { ReservedTagKind } from '../../../core/workspace';
import { useQuery } from '../hooks';
import { readHiddenViews, subscribeHiddenViews, toggleHiddenView } from '../layout';
import { BUILT_VIEWS, OPTIONAL_VIEWS } from '../navigation';
import { useShell } from '../shellContext';
import { LANGUAGES, LANGUAGE_LABELS, tr, useLanguage } from '../../i18n';
import { THEMES, applyTheme, readTheme, writeTheme, type Theme } from '../../theme';
import { MenuButton, MenuItem } from '../ui/Menu';
import { readEditorMode, writeEditorMode, type EditorMode } from '../../editor/editorMode';
import { readExternalImagesMode, writeExternalImagesMode, type ExternalImagesMode } from '../../externalImages';

const VIEW_LABELS = { calendar: 'calendar', kanban: 'kanban', canvas: 'canvas', cards: 'cards' } as const;

/** A toggle per optional view this build has; notes and tasks cannot be hidden. */
export function ViewsBlock() {
  useLanguage();
  const hidden = useSyncExternalStore(subscribeHiddenViews, readHiddenViews);
  const views = OPTIONAL_VIEWS.filter((view) => BUILT_VIEWS.includes(view));
  if (views.length === 0) return null;
  return (
    <section className="settings-block">
      <h4>{tr('views')}</h4>
      <div className="choice-row">
        {views.map((view) => (
          <button key={view} type="button" className="choice" aria-pressed={!hidden.has(view)} onClick={() => toggleHiddenView(view)}>
            {tr(VIEW_LABELS[view])}
          </button>
        ))}
      </div>
    </section>
  );
}

const THEME_LABELS = { system: 'system', light: 'light', dark: 'dark' } as const;

export function AppearanceBlock() {
  const [theme, setTheme] = useState<Theme>(readTheme);
  const choose = (next: Theme) => {
    writeTheme(next);
    applyTheme(next);
    setTheme(next);
  };
  return (
    <section className="settings-block">
      <h4>{tr('appearance')}</h4>
      <ChoiceRow label={tr('theme')} value={theme} options={THEMES.map((value) => [value, tr(THEME_LABELS[value])] as [Theme, string])} choose={choose} />
    </section>
  );
}

export function LanguageBlock() {
  const [language, setLanguage] = useLanguage();
  return (
    <section className="settings-block">
      <h4>{tr('language')}</h4>
      <div className="choice-row">
        <span className="choice-label">{tr('interface-language')}</span>
        <MenuButton
          label={tr('interface-language')}
          title={LANGUAGE_LABELS[language]}
          className="dropdown"
          face={
            <>
              <span>{LANGUAGE_LABELS[language]}</span> <span aria-hidden="true">▾</span>
            </>
          }
        >
          {(close) =>
            LANGUAGES.map((option) => (
              <MenuItem
                key={option}
                role="menuitemradio"
                checked={option === language}
                onSelect={() => {
                  setLanguage(option);
                  close();
                }}
              >
                <span lang={option === 'en' ? 'en' : option === 'ru' ? 'ru' : option}>{LANGUAGE_LABELS[option]}</span>
              </MenuItem>
            ))
          }
        </MenuButton>
      </div>
    </section>
  );
}

/** Choices shown as a row of radio buttons; `announced` names the group when its visible label is short. */
export function ChoiceRow<T extends string>({ label, announced, value, options, choose }: { label: string; announced?: string; value: T; options: readonly [T, string][]; choose(next: T): void }) {
  return (
    <div role="radiogroup" aria-label={announced ?? label} className="choice-row">
      <span className="choice-label">{label}</span>
      {options.map(([option, text]) => (
        <button key={option} type="button" role="radio" aria-checked={value === option} className="choice" onClick={() => choose(option)}>
          {text}
        </button>
      ))}
    </div>
  );
}

export function EditorBlock() {
  const [mode, setMode] = useState<EditorMode>(readEditorMode);
  const [images, setImages] = useState<ExternalImagesMode>(readExternalImagesMode);
  return (
    <section className="settings-block">
      <h4>{tr('editor')}</h4>
      <ChoiceRow
        label={tr('formatting')}
        value={mode}
        options={[
          ['source', tr('plain-markdown')],
          ['live', tr('live-preview')],
        ]}
        choose={(next) => {
          writeEditorMode(next);
          setMode(next);
        }}
      />
      <p className="hint">{tr('markdown-display-in-editor')}</p>
      <ChoiceRow
        label={tr('external-images')}
        value={images}
        options={[
          ['ask', tr('on-click')],
          ['load', tr('always')],
        ]}
        choose={(next) => {
          writeExternalImagesMode(next);
          setImages(next);
        }}
      />
      <p className="hint">{tr('an-image-from-another-site-is-fetched-from-that-site-and-it-learns-your-address-and-when-you-opened-the-note')}</p>
    </section>
  );
}

const SERVICE_TAG_MAX = 40;

/**
 * One reserved tag's name. Leaving the field renames the tag on every note in one change; a refused
 * rename (blank, taken by the other service tag) shows the current name again.
 */
function ServiceTagField({ kind, label }: { kind: ReservedTagKind; label: string }) {
  const { workspace } = useShell();
  const current = useQuery((ws) => ws.reservedTag(kind), [kind]);
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft !== null && draft.trim() !== current) workspace.renameReservedTag(kind, draft);
    setDraft(null);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') event.currentTarget.blur();
    // The key is used up by undoing the edit, so the dialog stays open.
    if (event.key === 'Escape' && draft !== null) {
      event.preventDefault();
      setDraft(null);
    }
  };
  return (
    <label className="choice-row">
      <span className="choice-label">{label}</span>
      <input
        type="text"
        className="text-field"
        data-service-tag={kind}
        maxLength={SERVICE_TAG_MAX}
        value={draft ?? current}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={commit}
        onKeyDown={onKeyDown}
      />
    </label>
  );
}

export function ServiceTagsBlock() {
  useLanguage();
  return (
    <section className="settings-block">
      <h4>{tr('service-tags')}</h4>
      <p className="hint">{tr('these-tags-mark-decks-and-templates-rename-them-here-and-every-note-follows')}</p>
      <ServiceTagField kind="cards" label={tr('cards')} />
      <ServiceTagField kind="templates" label={tr('templates')} />
    </section>
  );
}
