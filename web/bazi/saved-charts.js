// The four-pillar page's side of the shared saved-charts panel: the store of
// bazi.charts.v1, what a card says, and what the two entry ways save.

import { attachSavedCharts as attachPanel } from '../shared/saved-charts.js';
import { tzSay } from './tz.js';
import {
  STORAGE_KEY,
  readRecords,
  writeRecords,
  normalizeRecord,
  sameRecord,
  recordPillars,
} from './records.js';

const pad2 = (v) => String(v).padStart(2, '0');

/** The second and third lines of a record's card. */
export function describeRecord(record) {
  const sex = record.sex === 0 ? '女' : '男';
  const detail =
    record.type === 'birth'
      ? `${sex} · ${record.year}-${pad2(record.month)}-${pad2(record.day)} ${pad2(record.hour)}:${pad2(record.minute)} · ${tzSay(record.tz)}`
      : `${sex} · 四柱命盘`;
  let note = '';
  try {
    note = recordPillars(record).join(' ');
  } catch {
    note = '';
  }
  return { detail, note };
}

const STORE = Object.freeze({
  key: STORAGE_KEY,
  read: readRecords,
  write: writeRecords,
  normalize: normalizeRecord,
  same: sameRecord,
});

/**
 * Mounts the panel for this store. Returns the two savers, each giving a
 * promise of the saved (or already present) record or false, and
 * `clearEdit`, which the page calls before saving something that is not the
 * record in the form.
 */
export function attachSavedCharts({ applyRecord, editRecord, newRecord, closeForm }) {
  const panel = attachPanel({
    store: STORE,
    describe: describeRecord,
    applyRecord,
    editRecord,
    newRecord,
    closeForm,
    readFail: '无法读取已存命盘；仍可输入八字排盘。',
  });

  function saveBirth(birth, sex, name) {
    const { year, month, day, hour, minute, tz } = birth;
    return panel.commit({ name, sex, type: 'birth', year, month, day, hour, minute, tz });
  }

  function savePillars(pillars, sex, name) {
    const texts = pillars.map((p) => (typeof p === 'string' ? p : p.gan + p.zhi));
    const editing = panel.editing();
    if (editing?.type === 'birth') {
      let charted = null;
      try {
        charted = recordPillars(editing);
      } catch {
        charted = null;
      }
      // The same four pillars typed by hand keep the birth and its offset.
      if (charted && charted.every((p, i) => p === texts[i])) {
        const { year, month, day, hour, minute, tz } = editing;
        return panel.commit({ name, sex, type: 'birth', year, month, day, hour, minute, tz });
      }
    }
    return panel.commit({ name, sex, type: 'pillars', pillars: texts });
  }

  return { saveBirth, savePillars, clearEdit: () => panel.clearEdit() };
}
