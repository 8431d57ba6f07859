// Query → jump targets: the tools first, then hexagrams, then passages.
import { searchArts } from './navigation.js';
import { toSimplified } from './language.js';
import { hexOf, placeLabel, search, snippet } from './zhouyi.js';

const LINE_LIMIT = 20;
const CLASSICAL = new Set(['gua', 'yao', 'tuan', 'xiang', 'xx']);

export function searchGlobal(raw) {
  const query = toSimplified(String(raw ?? '').trim());
  const items = searchArts(query).map((a) => ({
    id: `art-${a.id}`, kind: 'art', name: a.name, note: a.note, href: a.href, classical: false,
  }));
  if (query === '') return { items, total: items.length };

  const found = search(query, { limit: LINE_LIMIT });
  for (const h of found.hexes) {
    items.push({
      id: `hex-${h.n}`,
      kind: 'hex',
      name: h.sym,
      note: `第 ${h.n} 卦 · ${h.upper.name}上${h.lower.name}下 · 周易速查`,
      href: `zhouyi.html#${h.n}`,
      classical: false,
    });
  }
  const firstWord = query.split(/\s+/)[0];
  found.lines.forEach((hit, index) => {
    const h = hexOf(hit.n);
    const place = hit.i >= 0 ? placeLabel(h, hit.i) : '';
    const cut = snippet(hit.text, hit.at, firstWord.length);
    const params = new URLSearchParams({ q: query, yao: String(hit.i) });
    items.push({
      id: `line-${hit.n}-${hit.part}-${index}`,
      kind: 'line',
      name: [h.sym, place, hit.label].filter(Boolean).join(' · '),
      note: cut.pre + cut.hit + cut.post,
      href: `zhouyi.html?${params}#${hit.n}`,
      classical: CLASSICAL.has(hit.part),
    });
  });
  const arts = items.filter((i) => i.kind === 'art').length;
  return { items, total: arts + found.hexes.length + (found.total ?? found.lines.length) };
}
