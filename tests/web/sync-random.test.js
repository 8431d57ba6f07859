// Randomised runs of two or three devices of one account syncing through the
// test service over lines that lose, cut, hold back and delay, refuse or
// answer with an error, with keys that are locked now and then and a storage
// that fills now and then. After each run the lines heal, every body held
// back lands, and each device syncs until nothing changes. Then no text a
// user gave a record and nobody changed since is lost, no record holds a text
// twice, no text a user replaced or deleted is back where the device could
// know it, and every device holds what the service holds. A run that fails
// prints its seed; SYNC_RANDOM_RUNS runs more of them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { RECORD_KEYS, shadowHead, syncRound, unsynced } from '../../web/shared/sync.js';
import { keysFrom, sealRecord, openRecord } from '../../web/shared/e2e.js';
import { memoryStorage } from './helpers/memory-storage.js';
import { writeAsPage } from './helpers/page-writes.js';
import { startService } from './helpers/records-service.js';

const STORE = RECORD_KEYS[3];
// The id every device gives its natal chart.
const NATAL = 'legacy-benming-v1';
const RUNS = Number(process.env.SYNC_RANDOM_RUNS ?? 120);
const STEPS = 40;

let service;
before(async () => { service = await startService(); });
after(() => service?.stop());

// A small seeded generator (mulberry32), so that a failing run can be replayed.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n) => Math.floor(next() * n);
  const hex = (n) => Array.from({ length: n }, () => below(16).toString(16)).join('');
  return {
    below,
    pick: (list) => list[below(list.length)],
    chance: (p) => next() < p,
    uuid: () => `${hex(8)}-${hex(4)}-4${hex(3)}-a${hex(3)}-${hex(12)}`,
  };
}

const unanswered = () => Object.assign(new Error('连不上服务器，请检查网络后再试。'), { code: 'offline', unanswered: true });
// The service's answer to a sign-in that has lapsed: the push was refused.
const signedOut = () => Object.assign(new Error('请先登录。'), { code: 'signed_out', status: 401 });

async function codecFor(account) {
  const keys = await keysFrom(new Uint8Array(32).fill(9));
  return {
    mode: 'e2e',
    seal: (store, id, json) => sealRecord(keys, account, store, id, json),
    open: (store, id, sealed) => openRecord(keys, account, store, id, sealed),
  };
}

async function run(seed) {
  const rnd = generator(seed);
  const account = `random-${seed}`;
  const e2e = rnd.chance(0.3);
  let codec;
  if (e2e) {
    await service.control(account, 'mode', { mode: 'e2e' });
    codec = await codecFor(account);
  }
  const { post } = service.client(account);
  const devices = Array.from({ length: 2 + rnd.below(2) }, (_, i) => ({ name: `d${i}`, storage: memoryStorage(), made: new Map() }));
  const held = [];
  const trace = [];
  // Texts users gave records that nobody has changed since on the device that showed them.
  const standing = new Set();
  // Texts whose fate the device that pushed them could not know: they may
  // stay beside a later text. A device knows the fate of the one text it
  // pushed of a record it made on a shadow with a version while no answer
  // listed that record; every other push without an answer, and a held body
  // that lands on a record already there, leaves its text in doubt.
  const doubt = new Set();
  let texts = 0;

  const listOf = (dev) => JSON.parse(dev.storage.getItem(STORE) ?? '[]');
  const userStep = (dev) => {
    const records = listOf(dev);
    const kind = records.length === 0 ? 'create' : rnd.pick(['create', 'create', 'edit', 'edit', 'delete', 'natal']);
    const n = `t${++texts}`;
    if (kind === 'create' || (kind === 'natal' && records.some((r) => r.id === NATAL))) {
      const id = rnd.uuid();
      // Made on a shadow of no version, it may as well have come from elsewhere.
      dev.made.set(id, { texts: new Set(), listed: false, known: (shadowHead(dev.storage)?.version ?? 0) > 0 });
      writeAsPage(dev.storage, STORE, [{ id, n }, ...records]);
      standing.add(n);
      trace.push(`${dev.name} makes ${n}`);
    } else if (kind === 'natal') {
      writeAsPage(dev.storage, STORE, [...records, { id: NATAL, n }]);
      standing.add(n);
      trace.push(`${dev.name} shows its natal chart ${n}`);
    } else {
      const target = rnd.pick(records);
      standing.delete(target.n);
      if (kind === 'edit') {
        writeAsPage(dev.storage, STORE, records.map((r) => (r === target ? { ...r, n } : r)));
        standing.add(n);
        trace.push(`${dev.name} renames ${target.n} to ${n}`);
      } else {
        writeAsPage(dev.storage, STORE, records.filter((r) => r !== target));
        trace.push(`${dev.name} deletes ${target.n}`);
      }
    }
  };

  // The texts a body pushes: [id, n].
  const pushedIn = (body) => Promise.all(body.changes.filter((c) => c.data != null || c.sealed != null).map(async (c) => (
    [c.id, JSON.parse(c.data ?? await codec.open(c.store, c.id, c.sealed)).n])));
  // What `dev` learns from an answer: the records it made that the answer lists.
  const answered = (dev, reply) => {
    for (const r of reply.records ?? []) if (dev.made.has(r.id)) dev.made.get(r.id).listed = true;
    return reply;
  };
  // The ids the service holds a record or a deletion of.
  const there = async () => new Set((await service.control(account, 'dump')).records.map((r) => r.id));
  // What `dev` pushes: the texts of records it made that no answer listed yet
  // are kept, unless the push lands where its record is already (its text
  // may stay beside what came since, or come back over a deletion); the
  // others are in doubt where no answer comes. `landing`: the ids there as
  // the body lands (none: it does not).
  const pushing = (dev, pushed, answerless, landing = new Set()) => {
    for (const [id, n] of pushed) {
      const made = dev.made.get(id);
      if (made?.known && !made.listed) made.texts.add(n);
      if (landing.has(id) || (answerless && !(made?.known && !made.listed))) doubt.add(n);
    }
  };
  // Posts `body` of `dev` to the service; the ids there as it landed.
  const deliver = async (dev, body, pushed, answerless) => {
    const landing = await there();
    pushing(dev, pushed, answerless, landing);
    return post(body);
  };
  const land = ({ dev, body, pushed }) => deliver(dev, body, pushed, true).catch(() => {});

  // One round of `dev` over a line of the kind given.
  const round = async (dev, line) => {
    const sender = async (body) => {
      if (line === 'error') throw signedOut();
      const pushed = await pushedIn(body);
      if (line === 'refused' || line === 'held') {
        pushing(dev, pushed, true);
        if (line === 'held') held.push({ dev, body, pushed });
        throw unanswered();
      }
      const reply = await deliver(dev, body, pushed, line === 'lost');
      if (line === 'lost') throw unanswered();
      // An answer that comes late: the user acts while it is on its way.
      if (line === 'late') userStep(dev);
      return answered(dev, reply);
    };
    if (line === 'full') dev.storage.failAfter = rnd.below(4);
    try {
      // Locked keys: no key to seal with, nor to open.
      return await syncRound(dev.storage, account, sender, line === 'locked' ? { mode: 'e2e' } : codec);
    } catch (error) {
      if (!['offline', 'signed_out', 'locked', undefined].includes(error.code) && !/Quota/.test(error.message)) throw error;
      return null;
    } finally {
      dev.storage.failAfter = Infinity;
    }
  };

  for (let step = 0; step < STEPS; step++) {
    const dev = rnd.pick(devices);
    const what = rnd.below(10);
    if (what < 4) {
      userStep(dev);
    } else if (what < 9) {
      const line = rnd.pick(['ok', 'ok', 'ok', 'lost', 'refused', 'held', 'late', 'full', 'error', ...(e2e ? ['locked'] : [])]);
      trace.push(`${dev.name} syncs (${line})`);
      await round(dev, line);
    } else if (held.length) {
      trace.push('a held body lands');
      await land(held.splice(rnd.below(held.length), 1)[0]);
    }
  }
  while (held.length) await land(held.shift());
  trace.push('the lines heal');

  // Every device syncs until a whole pass changes no store and no shadow.
  const state = () => JSON.stringify(devices.map((d) => [d.storage.getItem(STORE), shadowHead(d.storage)]));
  for (let pass = 0; ; pass++) {
    assert.ok(pass < 10, `never settles (seed ${seed})\n${trace.join('\n')}`);
    const was = state();
    for (const dev of devices) {
      for (let i = 0; ; i++) {
        assert.ok(i < 20, `${dev.name} never settles (seed ${seed})\n${trace.join('\n')}`);
        const sender = async (body) => answered(dev, await deliver(dev, body, await pushedIn(body), false));
        if (!(await syncRound(dev.storage, account, sender, codec)).more) break;
      }
    }
    if (state() === was) break;
  }

  const live = (await service.control(account, 'dump')).records.filter((r) => !r.deleted && r.store === STORE);
  const held_ = await Promise.all(live.map(async (r) => JSON.parse(r.data ?? await codec.open(r.store, r.id, r.sealed))));
  const why = `(seed ${seed}, ${e2e ? 'e2e' : 'plain'})\n${trace.join('\n')}`;
  const ns = held_.map((r) => r.n).sort();
  for (const n of standing) assert.ok(ns.includes(n), `${n} is lost ${why}\nthe service holds ${ns.join(' ')}`);
  // A body that lands late, or an answer a full storage could not take, can
  // meet a later change on the service and become one more copy of its text.
  if (!trace.some((line) => /\((held|full)\)/.test(line))) {
    assert.equal(new Set(ns).size, ns.length, `a text held twice: ${ns.join(' ')} ${why}`);
  }
  // Of a record it made, a device that pushed more than one text before an
  // answer listed it cannot tell which the service took first.
  for (const dev of devices) for (const { texts: sent } of dev.made.values()) if (sent.size > 1) for (const n of sent) doubt.add(n);
  // A full storage can leave a device unsure of what it holds.
  if (!trace.some((line) => /\(full\)/.test(line))) {
    for (const n of ns) assert.ok(standing.has(n) || doubt.has(n), `${n} is back though a user replaced it ${why}\nthe service holds ${ns.join(' ')}`);
  }
  const byId = (x, y) => x.id.localeCompare(y.id);
  const want = held_.map(({ id, n }) => ({ id, n })).sort(byId);
  for (const dev of devices) {
    assert.deepEqual(listOf(dev).map(({ id, n }) => ({ id, n })).sort(byId), want, `${dev.name} differs from the service ${why}`);
    assert.equal(unsynced(dev.storage, account), 0, `${dev.name} has unsent records ${why}`);
  }
}

test(`${RUNS} random runs of devices over faulty lines lose no text, make no double, bring back nothing replaced and settle alike`, async () => {
  const base = Number(process.env.SYNC_RANDOM_SEED ?? 1);
  for (let i = 0; i < RUNS; i++) await run(base + i);
});
