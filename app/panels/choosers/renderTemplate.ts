// A template note's body with its placeholders filled, read through a temporary lease.
import type { NoteMeta } from '../../../core/model';
import { localeTag } from '../../i18n';
import { withNoteBody } from '../../store';
import { fillPlaceholders } from './templates';

export async function renderTemplate(template: Pick<NoteMeta, 'id'>, time: Date = new Date()): Promise<string> {
  const body = await withNoteBody(template.id, (text) => text.toString());
  return fillPlaceholders(body, time, localeTag());
}
