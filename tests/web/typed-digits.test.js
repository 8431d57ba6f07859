import test from 'node:test';
import assert from 'node:assert/strict';
import { insertedBetween, typedOver } from '../../web/shared/typed-digits.js';

// A field's text with its selection as brackets ("20[26]", a caret "2026[]"),
// and back: the cases read as a person sees the field.
function field(marked) {
  const start = marked.indexOf('[');
  const end = marked.indexOf(']') - 1;
  return { value: marked.replace('[', '').replace(']', ''), start, end };
}
const marked = (r) => (r ? `${r.value.slice(0, r.caret)}|${r.value.slice(r.caret)}` : null);

test('what goes in over a digit field: the whole value at a caret or over all, in place over part or once typed', () => {
  const cases = [
    // [field, shows its value, length, text put in, text and caret after]
    // A full field clicked twice: the caret anywhere, the first key replaces the value.
    ['2026[]', true, 4, '1', '1|'],
    ['[]2026', true, 4, '1', '1|'],
    ['20[]26', true, 4, '1', '1|'],
    ['12[]', true, 2, '1', '1|'],
    ['[2026]', true, 4, '1', '1|'],
    ['1[]', true, 4, '1', '1|'],
    ['[]', true, 4, '7', '7|'],
    // Part of the value selected: replaced in place, as in any text field.
    ['20[26]', true, 4, '1', '201|'],
    ['[20]26', true, 4, '1', '1|26'],
    // Once typed: in place, as far as the field has room.
    ['201[]', false, 4, '9', '2019|'],
    ['19[]', false, 4, '87', '1987|'],
    ['198[]', false, 4, '76', '1987|'],
    ['1[]', false, 2, '2', '12|'],
    ['12[]', false, 2, '3', null],
    // A paste gives its first group of digits.
    ['[2026]', true, 4, '999-01-01', '999|'],
    ['[12]', true, 2, '1:30', '1|'],
    ['[12]', true, 2, '7-8', '7|'],
    ['2026[]', true, 4, '1582-10-04 12:00', '1582|'],
    ['[2026]', true, 4, '202402041627', '2024|'],
    ['[2026]', true, 4, '  1987年', '1987|'],
    ['20[26]', true, 4, '-999', '2099|'],
    // No digit: nothing changes.
    ['[2026]', true, 4, '-', null],
    ['2026[]', true, 4, 'a', null],
    ['19[]', false, 4, ' ', null],
  ];
  const failed = [];
  for (const [f, shows, length, text, after] of cases) {
    const got = marked(typedOver({ ...field(f), text, shows, length }));
    if (got !== after) failed.push(`${f} ${shows ? 'shown' : 'typed'} + ${JSON.stringify(text)}: ${got}, meant ${after}`);
  }
  assert.deepEqual(failed, []);
});

test('what an edit put in is read off the field: the text between what it kept of the old', () => {
  const cases = [
    ['2026[]', '20261', '1'],
    ['[]2026', '12026', '1'],
    ['20[26]', '201', '1'],
    ['[2026]', '999-01-01', '999-01-01'],
    ['2026[]', '2026999-01-01', '999-01-01'],
    ['1[]', '1', ''],
    // The old text not kept around the selection: an edit elsewhere.
    ['20[26]', '1926', null],
    ['2026[]', '202', null],
  ];
  for (const [f, after, put] of cases) assert.equal(insertedBetween(field(f), after), put, `${f} → ${after}`);
});
