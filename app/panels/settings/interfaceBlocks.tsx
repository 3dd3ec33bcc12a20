// The Interface section's blocks that exist in this build: appearance (the theme), the editor and language.
import { useState } from 'react';
import { LANGUAGES, LANGUAGE_LABELS, tr, useLanguage } from '../../i18n';
import { THEMES, applyTheme, readTheme, writeTheme, type Theme } from '../../theme';
import { MenuButton, MenuItem } from '../ui/Menu';
import { readEditorMode, writeEditorMode, type EditorMode } from '../../editor/editorMode';
import { readExternalImagesMode, writeExternalImagesMode, type ExternalImagesMode } from '../../externalImages';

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

/** Choices shown as a row of radio buttons. */
function ChoiceRow<T extends string>({ label, value, options, choose }: { label: string; value: T; options: readonly [T, string][]; choose(next: T): void }) {
  return (
    <div role="radiogroup" aria-label={label} className="choice-row">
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
