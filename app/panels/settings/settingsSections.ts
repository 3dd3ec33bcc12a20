// The settings dialog's sections and the Interface section's blocks, in their fixed order. A
// section or block is listed once it has content in this build; later features add theirs to the
// registries without changing the dialog.
import type { TranslationKey } from '../../i18n';

export const SETTINGS_SECTIONS = ['account', 'space', 'view', 'sync', 'reminder', 'data', 'updates'] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

export const SECTION_TITLES: Readonly<Record<SettingsSection, TranslationKey>> = {
  account: 'account',
  sync: 'sync',
  space: 'space',
  view: 'interface',
  reminder: 'daily-reminder',
  data: 'data',
  updates: 'updates',
};

export const INTERFACE_BLOCKS = ['views', 'appearance', 'editor', 'language', 'calendar', 'serviceTags'] as const;
export type InterfaceBlock = (typeof INTERFACE_BLOCKS)[number];

/** The sections with content, in the fixed order. */
export function availableSections(has: (section: SettingsSection) => boolean): SettingsSection[] {
  return SETTINGS_SECTIONS.filter(has);
}

/** The section to show: the chosen one if it is offered, else the first offered (an empty column beside the list would look broken). */
export function shownSection(chosen: SettingsSection | null, offered: readonly SettingsSection[]): SettingsSection | null {
  if (chosen !== null && offered.includes(chosen)) return chosen;
  return offered[0] ?? null;
}
