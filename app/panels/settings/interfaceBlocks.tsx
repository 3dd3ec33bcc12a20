// The Interface section's blocks that exist in this build: appearance (the theme) and language.
import { useState } from 'react';
import { LANGUAGES, LANGUAGE_LABELS, tr, useLanguage } from '../../i18n';
import { THEMES, applyTheme, readTheme, writeTheme, type Theme } from '../../theme';
import { MenuButton, MenuItem } from '../ui/Menu';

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
      <div role="radiogroup" aria-label={tr('theme')} className="choice-row">
        <span className="choice-label">{tr('theme')}</span>
        {THEMES.map((value) => (
          <button key={value} type="button" role="radio" aria-checked={theme === value} className="choice" onClick={() => choose(value)}>
            {tr(THEME_LABELS[value])}
          </button>
        ))}
      </div>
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
