// The account client mounts its button and dialog here once it exists; until
// then pages load this module and nothing is mounted.
export function mountAccount() {}
