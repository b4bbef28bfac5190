'use strict';
// The live channel: Socket.IO at /socket.io/ over WebSocket. A connection is admitted with the
// session token, given both as the Authorization header of the opening request and as the auth
// object's "token"; after "join-agent" it receives the events of its tenant.

const { Server } = require('socket.io');
const { bearer } = require('./http');

// The events a client may send; any other is recorded as unknown.
const HANDLED = ['join-agent', 'join-conversation', 'leave-conversation', 'heartbeat'];

class Live {
  constructor(httpServer, store, { log = null, pingInterval = 25000, pingTimeout = 20000 } = {}) {
    this.store = store;
    this.log = log; // test mode: records connections and the events clients send
    this.refuse = false;
    this.io = new Server(httpServer, {
      path: '/socket.io/',
      transports: ['websocket'],
      serveClient: false,
      pingInterval,
      pingTimeout,
      maxHttpBufferSize: 1e6,
    });
    this.io.use((socket, next) => this.admit(socket, next));
    this.io.on('connection', (socket) => this.connected(socket));
    this.unsubscribe = store.subscribe(({ tenantId, event, payload }) => {
      this.io.to(`tenant:${tenantId}`).emit(event, payload);
    });
  }

  record(entry) {
    if (this.log) this.log(entry);
  }

  admit(socket, next) {
    const headers = socket.handshake.headers;
    const auth = socket.handshake.auth || {};
    const headerToken = bearer(headers.authorization);
    const authToken = typeof auth.token === 'string' ? auth.token : null;
    this.record({
      kind: 'handshake',
      socketId: socket.id,
      authorization: headers.authorization === undefined ? null : headers.authorization,
      auth,
      query: socket.handshake.query,
    });
    const refuse = (message) => {
      const err = new Error(message);
      err.data = { code: 'UNAUTHORIZED' };
      next(err);
    };
    if (this.refuse) return refuse('Live channel closed for maintenance');
    if (headerToken !== null && authToken !== null && headerToken !== authToken)
      return refuse('Tokens disagree');
    const user = this.store.userForToken(authToken !== null ? authToken : headerToken);
    if (!user) return refuse('Unauthorized');
    socket.data.user = user;
    next();
  }

  connected(socket) {
    const user = socket.data.user;
    this.record({ kind: 'connect', socketId: socket.id, userId: user.id });
    const reply = (ack, value) => {
      if (typeof ack === 'function') ack(value);
    };
    const object = (value) =>
        (value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {});

    socket.on('join-agent', (payload, ack) => {
      const p = object(payload);
      if (p.agentId !== user.id || p.tenantId !== user.tenantId) {
        reply(ack, { success: false, error: 'agentId or tenantId does not match the session' });
        return;
      }
      socket.data.agent = {
        status: typeof p.status === 'string' ? p.status : null,
        deviceId: p.deviceId
      };
      socket.join([`tenant:${user.tenantId}`, `agent:${user.id}`]);
      reply(ack, { success: true });
    });
    socket.on('join-conversation', (payload, ack) => {
      const p = object(payload);
      const known = typeof p.conversationId === 'string' &&
          this.store.conversations.some(
              (c) => c.id === p.conversationId && c.tenantId === user.tenantId);
      if (known) socket.join(`conversation:${p.conversationId}`);
      reply(ack, { success: known });
    });
    socket.on('leave-conversation', (payload, ack) => {
      const p = object(payload);
      if (typeof p.conversationId === 'string') socket.leave(`conversation:${p.conversationId}`);
      reply(ack, { success: true });
    });
    socket.on('heartbeat', (payload, ack) => {
      socket.data.lastHeartbeat = Date.now();
      reply(ack, { success: true });
    });
    // Every event a client sends is recorded here, before its own handler above runs: Socket.IO
    // calls the catch-all listeners first.
    socket.onAny((event, payload) => {
      const entry = { kind: 'event', socketId: socket.id, event, payload };
      if (!HANDLED.includes(event)) entry.unknown = true;
      this.record(entry);
    });
    socket.on(
        'disconnect', (reason) => this.record({ kind: 'disconnect', socketId: socket.id, reason }));
  }

  // Test control: any event with any arguments, to every socket or to one room.
  emit({ event, args, room, binary }) {
    const target = room ? this.io.to(room) : this.io;
    if (binary)
      target.emit(event, Buffer.from(String(args[0] ?? ''), 'utf8'));
    else
      target.emit(event, ...args);
  }

  closeAll() {
    const count = this.io.sockets.sockets.size;
    this.io.disconnectSockets(true);
    return count;
  }

  sockets() {
    return [...this.io.sockets.sockets.values()].map(
        (s) => ({
          id: s.id,
          userId: s.data.user.id,
          agent: s.data.agent || null,
          rooms: [...s.rooms].filter((r) => r !== s.id),
        }));
  }

  close() {
    this.unsubscribe();
    return new Promise((resolve) => this.io.close(() => resolve()));
  }
}

module.exports = { Live };
