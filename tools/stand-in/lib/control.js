'use strict';
// Test mode only: calls under /__control/ with which a test resets the data, shapes answers,
// cuts connections, drives the live channel and reads what the program sent.

const { HttpError, badRequest, notFound, ok, readBody, jsonObject, stringField } =
    require('./http');

const LOG_LIMIT = 5000;

class Log {
  constructor() {
    this.entries = [];
    this.seq = 0;
  }

  add(entry) {
    this.seq += 1;
    const full = { seq: this.seq, time: new Date().toISOString(), ...entry };
    this.entries.push(full);
    if (this.entries.length > LOG_LIMIT) this.entries.shift();
    return full;
  }

  since(seq) { return this.entries.filter((e) => e.seq > seq); }

  clear() { this.entries = []; }
}

// A rule that makes matching requests answer as told. `path` is exact, or a prefix when it ends
// in "*"; `times` bounds how often it applies (unbounded when absent).
function checkRule(rule) {
  if (typeof rule.path !== 'string' || !rule.path.startsWith('/'))
    throw badRequest('"path" must start with "/"');
  if (rule.method !== undefined && typeof rule.method !== 'string')
    throw badRequest('"method" must be a string');
  if (rule.status !== undefined &&
      !(Number.isInteger(rule.status) && rule.status >= 100 && rule.status <= 599)) {
    throw badRequest('"status" must be an HTTP status code');
  }
  if (rule.delayMs !== undefined &&
      !(Number.isInteger(rule.delayMs) && rule.delayMs >= 0 && rule.delayMs <= 600000)) {
    throw badRequest('"delayMs" must be 0 to 600000');
  }
  if (rule.cut !== undefined && !['before-head', 'mid-body'].includes(rule.cut)) {
    throw badRequest('"cut" must be "before-head" or "mid-body"');
  }
  if (rule.times !== undefined && !(Number.isInteger(rule.times) && rule.times > 0))
    throw badRequest('"times" must be positive');
  if (rule.bodyBytes !== undefined &&
      !(Number.isInteger(rule.bodyBytes) && rule.bodyBytes >= 0 && rule.bodyBytes <= 64 << 20)) {
    throw badRequest('"bodyBytes" must be 0 to 64 MiB');
  }
  if (rule.padTo !== undefined &&
      !(Number.isInteger(rule.padTo) && rule.padTo >= 0 && rule.padTo <= 64 << 20)) {
    throw badRequest('"padTo" must be 0 to 64 MiB');
  }
  if (rule.rawBody !== undefined && typeof rule.rawBody !== 'string')
    throw badRequest('"rawBody" must be a string');
  if (rule.bodyBase64 !== undefined && typeof rule.bodyBase64 !== 'string')
    throw badRequest('"bodyBase64" must be a string');
  if (rule.headers !== undefined && (typeof rule.headers !== 'object' || rule.headers === null)) {
    throw badRequest('"headers" must be an object');
  }
  if (rule.pass !== undefined && typeof rule.pass !== 'boolean')
    throw badRequest('"pass" must be true or false');
  if (rule.pass && rule.cut === 'mid-body')
    throw badRequest('"pass" cuts only "before-head"');
}

class Overrides {
  constructor() {
    this.rules = [];
    this.next = 0;
  }

  add(rule) {
    checkRule(rule);
    this.next += 1;
    this.rules.push({ id: this.next, ...rule, used: 0 });
    return this.next;
  }

  take(method, pathname) {
    const rule = this.rules.find(
        (r) => (!r.method || r.method.toUpperCase() === method) &&
            (r.path.endsWith('*') ? pathname.startsWith(r.path.slice(0, -1)) : pathname === r.path),
    );
    if (!rule) return null;
    rule.used += 1;
    if (rule.times !== undefined && rule.used >= rule.times)
      this.rules = this.rules.filter((r) => r !== rule);
    return rule;
  }

  clear() { this.rules = []; }
}

function unpaddedBodyOf(rule) {
  if (rule.bodyBytes !== undefined) return Buffer.alloc(rule.bodyBytes, 0x78);
  if (rule.bodyBase64 !== undefined) return Buffer.from(rule.bodyBase64, 'base64');
  if (rule.rawBody !== undefined) return Buffer.from(rule.rawBody, 'utf8');
  if (rule.body !== undefined) return Buffer.from(JSON.stringify(rule.body));
  return Buffer.alloc(0);
}

// A body padded with zero bytes to `padTo` bytes: a picture of an exact size, larger than a
// control call can carry, still reads as that picture.
function bodyOf(rule) {
  const body = unpaddedBodyOf(rule);
  if (rule.padTo === undefined || body.length >= rule.padTo) return body;
  return Buffer.concat([body, Buffer.alloc(rule.padTo - body.length)]);
}

const wait = (ms, socket) => new Promise((resolve) => {
  const timer = setTimeout(resolve, ms);
  socket.once('close', () => {
    clearTimeout(timer);
    resolve();
  });
});

async function answer(rule, req, res) {
  if (rule.delayMs) await wait(rule.delayMs, req.socket);
  if (req.socket.destroyed) return;
  if (rule.cut === 'before-head') {
    req.socket.destroy();
    return;
  }
  const body = bodyOf(rule);
  const headers = {
    'Content-Type': rule.contentType || 'application/json',
    ...(rule.headers || {})
  };
  if (!rule.chunked) headers['Content-Length'] = body.length;
  res.writeHead(rule.status || 200, headers);
  if (rule.cut === 'mid-body') {
    res.write(body.subarray(0, Math.floor(body.length / 2)), () => req.socket.destroy());
    return;
  }
  res.end(body);
}

// A rule with `pass`: the service does what was asked (`produce` answers the request as it
// would), but its answer is held back by `delayMs`, or never comes when the rule cuts the
// connection before the head.
async function passThrough(rule, req, res, produce) {
  const writeHead = res.writeHead;
  const end = res.end;
  let head = null;
  let tail = null;
  res.writeHead = (...args) => {
    head = args;
    return res;
  };
  res.end = (...args) => {
    tail = args;
    return res;
  };
  try {
    await produce();
  } finally {
    res.writeHead = writeHead;
    res.end = end;
  }
  if (rule.delayMs) await wait(rule.delayMs, req.socket);
  if (req.socket.destroyed) return;
  if (rule.cut === 'before-head') {
    req.socket.destroy();
    return;
  }
  if (head) res.writeHead(...head);
  res.end(...(tail || []));
}

async function control(ctx, req, res, url) {
  const { store, live, requests, liveLog, overrides } = ctx;
  const action = url.pathname.slice('/__control/'.length);
  const method = req.method;
  const body = async () => {
    const raw = await readBody(req, 1 << 20);
    return raw.length === 0 ? {} : jsonObject(req, raw);
  };
  const since = () => Number(url.searchParams.get('since') || 0);

  if (action === 'requests' && method === 'GET')
    return ok(res, { requests: requests.since(since()) });
  if (action === 'requests' && method === 'DELETE') {
    requests.clear();
    return ok(res, { cleared: true });
  }
  if (action === 'live' && method === 'GET') return ok(res, { events: liveLog.since(since()) });
  if (action === 'live' && method === 'DELETE') {
    liveLog.clear();
    return ok(res, { cleared: true });
  }
  if (action === 'sockets' && method === 'GET') return ok(res, { sockets: live.sockets() });
  if (method !== 'POST' && !(action === 'overrides' && method === 'DELETE'))
    throw notFound('Unknown control call');

  const b = await body();
  switch (action) {
    case 'reset':
      store.reset({ empty: b.empty === true, keepSessions: b.keepSessions === true });
      overrides.clear();
      live.closeAll();
      requests.clear();
      liveLog.clear();
      live.refuse = false;
      return ok(res, { reset: true });
    case 'overrides':
      if (method === 'DELETE') {
        overrides.clear();
        return ok(res, { cleared: true });
      }
      return ok(res, { id: overrides.add(b) });
    case 'emit': {
      const event = stringField(b, 'event', { nonBlank: true });
      const args = Array.isArray(b.args) ? b.args : 'payload' in b ? [b.payload] : [];
      if (b.room !== undefined && typeof b.room !== 'string')
        throw badRequest('"room" must be a string');
      const count = b.count === undefined ? 1 : b.count;
      const spreadMs = b.spreadMs === undefined ? 0 : b.spreadMs;
      if (!Number.isInteger(count) || count < 1 || count > 100000)
        throw badRequest('"count" must be an integer from 1 to 100000');
      if (!Number.isInteger(spreadMs) || spreadMs < 0 || spreadMs > 600000)
        throw badRequest('"spreadMs" must be an integer from 0 to 600000');
      if (b.store !== undefined && typeof b.store !== 'boolean')
        throw badRequest('"store" must be true or false');
      // With `store`, each new message is stored in its conversation as its event leaves, and
      // the event carries the stored message: the thread grows as a real service's would.
      let stored = null;
      if (b.store) {
        const p = b.payload;
        const m = p && typeof p === 'object' ? p.message : null;
        if (event !== 'message:new' || !p || typeof p.conversationId !== 'string' || !m ||
            typeof m !== 'object' || typeof m.content !== 'string' ||
            !['VISITOR', 'AGENT', 'SYSTEM'].includes(m.senderType)) {
          throw badRequest(
              '"store" needs a "message:new" payload with a conversationId and a message ' +
              'with content and senderType');
        }
        if (!store.conversations.some((c) => c.id === p.conversationId))
          throw notFound('Conversation not found');
        stored = () => {
          // A reset during a spread flood removes the conversation: the rest is not sent.
          if (!store.conversations.some((c) => c.id === p.conversationId)) return null;
          const message =
              store.storeMessage(p.conversationId, { content: m.content, senderType: m.senderType });
          return [{...p, message }];
        };
      }
      const one = () => {
        const sent = stored ? stored() : args;
        if (sent) live.emit({ event, args: sent, room: b.room, binary: b.binary === true });
      };
      if (spreadMs === 0) {
        for (let n = 0; n < count; n += 1) one();
      } else {
        // A flood at an even pace: the n-th event leaves n * spreadMs / count after the call.
        const start = Date.now();
        let sent = 0;
        const tick = () => {
          const due = Math.min(count, Math.floor(((Date.now() - start) * count) / spreadMs) + 1);
          for (; sent < due; sent += 1) one();
          if (sent < count) setTimeout(tick, 1);
        };
        tick();
      }
      return ok(res, { emitted: event, count });
    }
    case 'close-sockets': return ok(res, { closed: live.closeAll() });
    case 'drop-connections': {
      let dropped = 0;
      for (const socket of ctx.sockets) {
        if (socket !== req.socket) {
          socket.destroy();
          dropped += 1;
        }
      }
      return ok(res, { dropped });
    }
    case 'live-refuse': live.refuse = b.refuse === true; return ok(res, { refuse: live.refuse });
    case 'visitor-message': {
      const id = stringField(b, 'conversationId', { nonBlank: true });
      return ok(res, { message: store.addVisitorMessage(id, stringField(b, 'content')) });
    }
    case 'team-message': {
      const colleague = store.account(stringField(b, 'agentId', { nonBlank: true }));
      if (!colleague) throw badRequest('Unknown "agentId"');
      const id = stringField(b, 'conversationId', { nonBlank: true });
      return ok(
          res, store.addTeamMessage(colleague, id, stringField(b, 'content', { nonBlank: true })));
    }
    case 'draft': {
      const id = stringField(b, 'conversationId', { nonBlank: true });
      const draft = store.setDraft(
          id, stringField(b, 'text'),
          { lowConfidence: b.lowConfidence === true, asText: b.asText === true });
      return ok(res, { draft });
    }
    case 'new-conversation': {
      const visitor = b.visitor && typeof b.visitor === 'object' ?
          b.visitor :
          { id: 'vi-test', isOnline: true };
      const c = store.newConversation(
          { visitor, content: stringField(b, 'content', { nonBlank: true }) });
      return ok(res, { conversationId: c.id });
    }
    default: throw new HttpError(404, 'NOT_FOUND', 'Unknown control call');
  }
}

module.exports = {
  Log,
  Overrides,
  answer,
  passThrough,
  control
};
