// The two study links between the plum-blossom page and the I Ching reader.
// Neither page imports the other's modules: the link carries the hexagram
// number, the line and the plum-blossom snapshot.

export function hexStudyHref(num, snapshot, yao = null) {
  if (!Number.isInteger(num) || num < 1 || num > 64) throw new Error('卦号须在一至六十四之间');
  if (yao !== null && (!Number.isInteger(yao) || yao < 0 || yao > 5)) {
    throw new Error('爻位须在零至五之间');
  }
  let href = `zhouyi.html?meihua=${encodeURIComponent(JSON.stringify(snapshot))}`;
  if (yao !== null) href += `&yao=${yao}`;
  return `${href}#${num}`;
}

// The plum-blossom address that restores the cast carried in the reader's query.
export function chartReturnHref(search) {
  const snapshot = new URLSearchParams(search ?? '').get('meihua');
  return snapshot ? `meihua.html?chart=${encodeURIComponent(snapshot)}` : null;
}
