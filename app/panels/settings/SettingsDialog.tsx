// The settings dialog: the list of sections on the left, the open section on the right. The open
// section is held by the caller.
import { useEffect, useRef, useState, type ComponentType } from 'react';
import { tr, useLanguage } from '../../i18n';
import { formatBytes } from '../../byteSize';
import { getStorageInfo, type StorageInfo } from '../../storage';
import { version } from '../../../package.json';
import { shellPresent } from '../../native';
import { Dialog } from '../ui/Dialog';
import { DataControls } from './DataControls';
import { AppearanceBlock, EditorBlock, LanguageBlock, ServiceTagsBlock, ViewsBlock } from './interfaceBlocks';
import { SpaceSection } from './SpaceSection';
import { SyncSection } from './SyncSection';
import { CalendarBlock } from './CalendarBlock';
import { ReminderField } from '../../calendar/ReminderField';
import { INTERFACE_BLOCKS, SECTION_TITLES, availableSections, shownSection, type InterfaceBlock, type SettingsSection } from './settingsSections';

const BLOCKS: Partial<Record<InterfaceBlock, ComponentType>> = {
  views: ViewsBlock,
  appearance: AppearanceBlock,
  editor: EditorBlock,
  language: LanguageBlock,
  calendar: CalendarBlock,
  serviceTags: ServiceTagsBlock,
};

function InterfaceSection() {
  return (
    <>
      {INTERFACE_BLOCKS.map((block) => {
        const Block = BLOCKS[block];
        return Block ? <Block key={block} /> : null;
      })}
    </>
  );
}

function StorageUse() {
  const [info, setInfo] = useState<StorageInfo | null>(null);
  useEffect(() => {
    let wanted = true;
    void getStorageInfo().then((next) => {
      if (wanted) setInfo(next);
    });
    return () => {
      wanted = false;
    };
  }, []);
  if (!info || info.usage === undefined) return null;
  return (
    <section className="settings-block" data-testid="storage-use">
      <p>
        {info.quota !== undefined
          ? tr('used-value-of-value', { used: formatBytes(info.usage), total: formatBytes(info.quota) })
          : tr('used-value', { used: formatBytes(info.usage) })}
      </p>
      <p className="hint">{tr(info.persisted ? 'the-browser-promised-not-to-delete-zekus-data' : 'the-browser-may-delete-data-when-space-is-low-keep-a-backup')}</p>
    </section>
  );
}

function DataSection() {
  return (
    <>
      <DataControls />
      {storageUseShown() && <StorageUse />}
    </>
  );
}

/** Whether the platform reports storage use: never in the desktop shell, whose data folder has no quota. */
function storageUseShown(): boolean {
  return !shellPresent() && typeof navigator !== 'undefined' && typeof navigator.storage?.estimate === 'function';
}

const SECTIONS: Partial<Record<SettingsSection, { content: ComponentType; offered(): boolean }>> = {
  space: { content: SpaceSection, offered: () => true },
  sync: { content: SyncSection, offered: () => true },
  view: { content: InterfaceSection, offered: () => true },
  reminder: { content: ReminderField, offered: () => true },
  data: { content: DataSection, offered: () => true },
};

export interface SettingsDialogProps {
  onClose(): void;
  section: SettingsSection | null;
  setSection(section: SettingsSection): void;
}

export function SettingsDialog({ onClose, section, setSection }: SettingsDialogProps) {
  useLanguage();
  const closeButton = useRef<HTMLButtonElement>(null);
  const offered = availableSections((id) => SECTIONS[id]?.offered() ?? false);
  const shown = shownSection(section, offered);
  const Content = shown ? SECTIONS[shown]?.content : undefined;
  return (
    <Dialog label={tr('settings')} onClose={onClose} className="settings-dialog" initialFocus={closeButton}>
      <header className="settings-header">
        <h2>{tr('settings')}</h2>
        <button ref={closeButton} type="button" className="icon-button" title={tr('close-settings')} aria-label={tr('close-settings')} onClick={onClose}>
          ×
        </button>
      </header>
      {/* Names, tags and reminders are typed as meant: no field in here takes the em-dash rule. */}
      <div className="settings-body" data-no-dash="">
        <nav className="settings-nav" aria-label={tr('settings-sections')}>
          {offered.map((id) => (
            <button key={id} type="button" aria-pressed={id === shown} className="settings-nav-item" onClick={() => setSection(id)}>
              {tr(SECTION_TITLES[id])}
            </button>
          ))}
          <p className="settings-version">
            Zeku <span>{version}</span>
          </p>
        </nav>
        <div className="settings-section" data-testid="settings-section">
          {shown && <h3>{tr(SECTION_TITLES[shown])}</h3>}
          {Content && <Content />}
        </div>
      </div>
    </Dialog>
  );
}
