// Records the frames that the official Socket.IO server sends to a WebSocket-only client, as
// seeds for fuzz_live: one file per exchange, the frames separated by the byte 0x1E (a binary
// frame written as the single byte 0x02). Run from the repository's root:
//   NODE_PATH=tools/stand-in/node_modules node tests/fuzz/capture_live.js tests/fuzz/live_corpus

'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { Server } = require('socket.io');
const WebSocket = require('ws');

const out = process.argv[2];
fs.mkdirSync(out, { recursive: true });

const server = http.createServer();
const io = new Server(server, { transports: ['websocket'], pingInterval: 300, pingTimeout: 2000 });
let scenario = null;

io.use((socket, next) => {
  if (scenario.refuse) {
    const err = new Error('not welcome here');
    err.data = { reason: 'test' };
    return next(err);
  }
  next();
});
io.on('connection', (socket) => scenario.run(socket));

const visitorMessage = {
  conversationId: 'c_8f2a',
  message: { id: 'm_101', content: 'Hello, is anyone there?', senderType: 'VISITOR',
             createdAt: '2026-12-16T20:00:00.000Z' },
  visitor: { userName: 'Ann Visitor', userEmail: 'ann@example.com' },
};
const scenarios = {
  message_new: (s) => s.emit('message:new', { conversationId: 'c_8f2a', message: visitorMessage.message }),
  notification: (s) => s.emit('notification:message', visitorMessage),
  notification_agent: (s) => s.emit('notification:message',
    { conversationId: 'c_8f2a', message: { id: 'm_102', content: 'On it', senderType: 'AGENT' } }),
  team_message: (s) => s.emit('collab:message:new', {
    conversationId: 'c_8f2a',
    message: { id: 'm_201', content: 'Can you take this one?', sender: { id: 'a_2', name: 'Bea' } },
  }),
  conversation_updated: (s) => s.emit('conversation:updated', { conversationId: 'c_8f2a', status: 'ACTIVE' }),
  conversation_assigned: (s) => s.emit('conversation:assigned', { id: 'c_8f2a', agentId: 'a_1' }),
  conversation_status: (s) => s.emit('conversation:status', { conversationId: 'c_8f2a', status: 'CLOSED' }),
  conversation_new: (s) => s.emit('conversation:new', { id: 'c_9000', unreadCount: 1 }),
  ai_draft: (s) => s.emit('conversation:ai-draft', { conversationId: 'c_8f2a', draft: { content: 'Hi!' } }),
  two_arguments: (s) => s.emit('message:new', { conversationId: 'c_1' }, { conversationId: 'c_2' }),
  no_arguments: (s) => s.emit('message:new'),
  binary: (s) => s.emit('message:new', Buffer.from([1, 2, 3])),
  unknown_event: (s) => s.emit('something:else', { conversationId: 'x', n: 1e21, big: 12345678901234567890 }),
  unicode: (s) => s.emit('notification:message', {
    conversationId: '\u2003c_ü\u00a0', message: { content: 'Grüße 👋 \u2028' }, visitor: { userName: ' ' },
  }),
  ack_request: (s) => s.emit('message:new', { conversationId: 'c_1' }, () => {}),
  ping: () => {}, // waits for a server ping
  disconnect: (s) => s.disconnect(true),
  transport_close: (s) => s.conn.close(),
};

function capture(name, options) {
  return new Promise((resolve) => {
    const frames = [];
    scenario = {
      refuse: Boolean(options.refuse),
      run: (socket) => setTimeout(() => {
        scenarios[name](socket);
        setTimeout(() => ws.close(), name === 'ping' ? 450 : 100);
      }, 20),
    };
    const ws = new WebSocket(`ws://127.0.0.1:${server.address().port}/socket.io/?EIO=4&transport=websocket`);
    ws.on('message', (data, isBinary) => {
      const text = isBinary ? '\u0002' : data.toString();
      frames.push(text);
      if (text.startsWith('0')) ws.send('40{"token":"token-1"}');
      if (text === '2') ws.send('3');
      if (options.refuse && text.startsWith('44')) setTimeout(() => ws.close(), 20);
    });
    ws.on('close', () => {
      fs.writeFileSync(path.join(out, `${name}.frames`), frames.join('\u001e'));
      resolve();
    });
  });
}

server.listen(0, '127.0.0.1', async () => {
  for (const name of Object.keys(scenarios)) await capture(name, {});
  scenarios.refused = () => {};
  await capture('refused', { refuse: true });
  io.close();
  server.close();
});
