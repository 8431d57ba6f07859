// The coin toss offers no AI tool; the empty list lets the service's collector
// find a declaration module in every tool folder.
export const TOOLS = [];
