// The peer of the live channel's integration tests: the official Socket.IO server over HTTPS,
// the session check route of the REST interface on the same origin, and /test/ routes through
// which a test drives the server and reads what it saw.
//
// Environment: BV_CERT, BV_KEY (PEM files), BV_HOST (default 127.0.0.1), BV_PING_INTERVAL,
// BV_PING_TIMEOUT (ms), BV_TOKEN (the token /api/auth/me accepts). Prints "PORT <n>" once
// listening. NODE_PATH must lead to the socket.io package.

'use strict';

const fs = require('fs');
const https = require('https');
const { Server } = require('socket.io');

const token = process.env.BV_TOKEN || 'token-1';
const state = {
  log: [],
  status: 'away', // the status /api/auth/me reports; null leaves it out
  refuse: false,
  closeAtOnce: null, // 'during-check': drop every socket before answering the status check;
                     // 'after-announce': drop a socket once it has announced the agent
  holdChecks: false, // leave status checks unanswered
  pongs: 0,
  started: Date.now(),
};

function note(entry) {
  state.log.push({ ...entry, at: Date.now() - state.started });
}

function readBody(req) {
  return new Promise((resolve) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => resolve(body ? JSON.parse(body) : {}));
  });
}

function answer(res, status, value) {
  const body = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

const server = https.createServer({
  cert: fs.readFileSync(process.env.BV_CERT),
  key: fs.readFileSync(process.env.BV_KEY),
});

const io = new Server(server, {
  transports: ['websocket'],
  pingInterval: Number(process.env.BV_PING_INTERVAL || 25000),
  pingTimeout: Number(process.env.BV_PING_TIMEOUT || 20000),
});

io.use((socket, next) => {
  note({
    kind: 'handshake',
    authorization: socket.handshake.headers.authorization || null,
    auth: socket.handshake.auth,
  });
  if (state.refuse) {
    const err = new Error('not welcome here');
    err.data = { reason: 'test' };
    return next(err);
  }
  next();
});

io.on('connection', (socket) => {
  note({ kind: 'connection', id: socket.id });
  // Each pong is logged too, so a test can tell how many ping periods passed between events.
  socket.conn.on('heartbeat', () => {
    state.pongs += 1;
    note({ kind: 'pong' });
  });
  socket.onAny((name, ...args) => {
    const first = args[0];
    const keys = first && typeof first === 'object' ? Object.keys(first) : null;
    note({ kind: 'event', name, args, keys });
    if (name === 'join-agent' && state.closeAtOnce === 'after-announce') socket.disconnect(true);
  });
  socket.on('disconnect', (reason) => note({ kind: 'disconnect', reason }));
});

const routes = {
  'GET /api/auth/me': async (req, res) => {
    note({ kind: 'me', authorization: req.headers.authorization || null });
    if (state.holdChecks) return; // never answered; the connection ends with the server
    if (state.closeAtOnce === 'during-check') {
      for (const socket of io.of('/').sockets.values()) socket.disconnect(true);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    if (req.headers.authorization !== `Bearer ${token}`) {
      return answer(res, 401, { success: false, message: 'unauthorised' });
    }
    const user = { id: 'agent-1', name: 'Ada', role: 'AGENT', tenantId: 'tenant-1' };
    if (state.status !== null) user.status = state.status;
    answer(res, 200, { success: true, data: { user, tenant: { id: 'tenant-1' } } });
  },
  'GET /test/log': async (req, res) => {
    let buffered = 0; // bytes the server holds for its clients, not yet taken by the network
    for (const socket of io.of('/').sockets.values()) {
      const tcp = socket.conn.transport.socket._socket;
      if (tcp) buffered += tcp.writableLength;
    }
    answer(res, 200, { log: state.log, pongs: state.pongs, sockets: io.of('/').sockets.size, buffered });
  },
  'POST /test/status': async (req, res) => {
    state.status = (await readBody(req)).status ?? null;
    answer(res, 200, {});
  },
  'POST /test/refuse': async (req, res) => {
    state.refuse = Boolean((await readBody(req)).refuse);
    answer(res, 200, {});
  },
  // {"events":[{"name":..., "args":[...]} | {"name":..., "binary":true}]}, emitted in order.
  'POST /test/emit': async (req, res) => {
    for (const event of (await readBody(req)).events) {
      if (event.binary) io.emit(event.name, Buffer.from([1, 2, 3]));
      else io.emit(event.name, ...event.args);
    }
    answer(res, 200, {});
  },
  // {"closeAtOnce": "during-check" | "after-announce" | null, "holdChecks": bool}
  'POST /test/behaviour': async (req, res) => {
    const body = await readBody(req);
    if ('closeAtOnce' in body) state.closeAtOnce = body.closeAtOnce;
    if ('holdChecks' in body) state.holdChecks = Boolean(body.holdChecks);
    answer(res, 200, {});
  },
  // {"bytes": n}: one "notification:message" whose content is n bytes long.
  'POST /test/large': async (req, res) => {
    const { bytes } = await readBody(req);
    io.emit('notification:message', { conversationId: 'c1', message: { content: 'x'.repeat(bytes) } });
    answer(res, 200, {});
  },
  // {"pingBytes": n, "eventBytes": n, "everyMs": n}: the server stops reading from every
  // connected client and keeps sending it pings carrying n bytes and events of n bytes, as
  // long as the connection lasts (keeping at most a few MiB of its own output buffered).
  'POST /test/stall': async (req, res) => {
    const { pingBytes, eventBytes, everyMs } = await readBody(req);
    const ping = 'p'.repeat(pingBytes);
    const content = 'e'.repeat(eventBytes);
    for (const socket of io.of('/').sockets.values()) {
      const tcp = socket.conn.transport.socket._socket;
      tcp.pause();
      let n = 0;
      const timer = setInterval(() => {
        if (tcp.writableLength > 8 * 1024 * 1024) return;
        socket.conn.sendPacket('ping', ping);
        socket.emit('notification:message', { conversationId: `c${n++}`, message: { content } });
      }, everyMs);
      socket.conn.on('close', () => clearInterval(timer));
    }
    answer(res, 200, {});
  },
  // {"count": n}: "message:new" for the conversations c0 ... c(n-1), as fast as possible;
  // with "bytes": b, "notification:message" events whose content is b bytes long instead.
  'POST /test/flood': async (req, res) => {
    const { count, bytes } = await readBody(req);
    const content = bytes ? 'f'.repeat(bytes) : null;
    for (let i = 0; i < count; i += 1) {
      if (content) io.emit('notification:message', { conversationId: `c${i}`, message: { content } });
      else io.emit('message:new', { conversationId: `c${i}` });
    }
    answer(res, 200, {});
  },
  // {"mode":"disconnect"} ends the Socket.IO session; {"mode":"transport"} closes the
  // WebSocket; {"mode":"kill"} destroys the TCP connection under it without a word.
  'POST /test/close': async (req, res) => {
    const { mode } = await readBody(req);
    for (const socket of io.of('/').sockets.values()) {
      if (mode === 'transport') socket.conn.close();
      else if (mode === 'kill') socket.conn.transport.socket._socket.destroy();
      else socket.disconnect(true);
    }
    answer(res, 200, {});
  },
  // The server stops pinging and stops waiting for pongs: the connection stays open but silent.
  'POST /test/silence': async (req, res) => {
    for (const socket of io.of('/').sockets.values()) {
      const conn = socket.conn;
      const send = conn.sendPacket.bind(conn);
      conn.sendPacket = (type, ...rest) => (type === 'ping' ? undefined : send(type, ...rest));
      conn.resetPingTimeout = () => {};
      clearTimeout(conn.pingTimeoutTimer);
    }
    answer(res, 200, {});
  },
};

server.on('request', (req, res) => {
  if (req.url.startsWith('/socket.io/')) return; // Engine.IO answers these
  const route = routes[`${req.method} ${req.url.split('?')[0]}`];
  if (!route) return answer(res, 404, { success: false });
  route(req, res).catch((e) => answer(res, 500, { error: String(e) }));
});

server.listen(0, process.env.BV_HOST || '127.0.0.1', () => {
  process.stdout.write(`PORT ${server.address().port}\n`);
});

// End with the test that started us.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
