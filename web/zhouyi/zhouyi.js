// The reader's own entry to the I Ching text and search.
export * from '../shared/zhouyi.js';
