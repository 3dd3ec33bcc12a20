// The automatic-backup settings as the views see them: read once, then again after every change.
import { useEffect, useState } from 'react';
import { readBackupSettings, subscribeBackup } from '../../autoBackup';
import type { BackupSettings } from '../../backupSchedule';

export function useBackupSettings(): BackupSettings | null {
  const [settings, setSettings] = useState<BackupSettings | null>(null);
  useEffect(() => {
    let wanted = true;
    const read = () => {
      void readBackupSettings().then((next) => {
        if (wanted) setSettings(next);
      });
    };
    read();
    const unsubscribe = subscribeBackup(read);
    return () => {
      wanted = false;
      unsubscribe();
    };
  }, []);
  return settings;
}
