'use strict';
// The live channel admits the program the way it connects, takes its four events, and every
// event the service sends carries what the program's payload parsers read.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { start, next, recorder, emitAck } = require('./helpers');

// The program's reading of each payload: the event it makes, or null for none.
const str = (v, key) => {
  if (v === null || typeof v !== 'object' || Array.isArray(v) || typeof v[key] !== 'string')
    return null;
  const s = v[key].trim();
  return s === '' ? null : s;
};
const parse = {
  'message:new': (p) =>
      (str(p, 'conversationId') ? { kind: 'NewMessage', conversationId: str(p, 'conversationId') } :
                                  null),
  'notification:message': (p) => {
    const conversationId = str(p, 'conversationId');
    if (!conversationId) return null;
    const m = p.message;
    if (m && typeof m.senderType === 'string' && m.senderType.toUpperCase() !== 'VISITOR')
      return null;
    return {
      kind: 'Notification',
      conversationId,
      messageId: str(m, 'id'),
      visitorName: str(p.visitor, 'userName') || str(p.visitor, 'userEmail'),
      content: str(m, 'content') || '',
    };
  },
  'collab:message:new': (p) => {
    const m = p && p.message;
    if (m === undefined || m === null) return null;
    const conversationId = str(p, 'conversationId');
    if (!conversationId) return null;
    return {
      kind: 'TeamMessage',
      conversationId,
      messageId: str(m, 'id'),
      senderId: str(m.sender, 'id'),
      senderName: str(m.sender, 'name'),
      content: str(m, 'content') || ''
    };
  },
};
const conversationEvents = [
  'conversation:updated', 'conversation:assigned', 'conversation:status', 'conversation:new',
  'conversation:ai-draft'
];
for (const e of conversationEvents)
  parse[e] = (p) =>
      ({ kind: 'ConversationChanged', conversationId: str(p, 'conversationId') || str(p, 'id') });
const SERVICE_EVENTS = Object.keys(parse);

const joinAgent = (user) => ({
  agentId: user.id,
  deviceId: 'desktop-linux-x86_64',
  status: 'ONLINE',
  tenantId: user.tenantId,
  userType: 'agent'
});

describe('stand-in live channel', () => {
  let t;
  let token;
  let user;
  before(async () => {
    t = await start();
  });
  beforeEach(async () => {
    await t.request('POST', '/__control/reset', { json: {} });
    token = await t.login();
    user = (await t.request('GET', '/api/auth/me', { token })).json.data.user;
  });
  after(() => t.stop());

  async function announced() {
    const socket = t.connect(token);
    await next(socket, 'connect');
    const events = recorder(socket, SERVICE_EVENTS);
    assert.deepEqual(await emitAck(socket, 'join-agent', joinAgent(user)), { success: true });
    return { socket, events };
  }

  it('admits the token given as header and auth object, and refuses a bad one', async () => {
    const cases = [
      { name: 'header and auth', opts: {}, admitted: true },
      { name: 'auth only', opts: { header: false }, admitted: true },
      { name: 'header only', opts: { auth: false }, admitted: true },
      { name: 'neither', opts: { header: false, auth: false }, admitted: false },
    ];
    for (const c of cases) {
      const socket = t.connect(token, c.opts);
      const [outcome] = await Promise.race([
        next(socket, 'connect').then(() => ['connect']),
        next(socket, 'connect_error').then(() => ['error'])
      ]);
      assert.equal(outcome === 'connect', c.admitted, c.name);
      socket.close();
    }
    const wrong = t.connect('not-a-token');
    const [err] = await next(wrong, 'connect_error');
    assert.match(err.message, /Unauthorized/);

    const log = await t.request('GET', '/__control/live');
    const handshake = log.json.data.events.find((e) => e.kind === 'handshake');
    assert.equal(handshake.authorization, `Bearer ${token}`);
    assert.deepEqual(handshake.auth, { token });
  });

  it('sends service events only after join-agent, and only for the agent\'s own session',
     async () => {
       const silent = t.connect(token);
       await next(silent, 'connect');
       const quiet = recorder(silent, SERVICE_EVENTS);
       const wrong = await emitAck(silent, 'join-agent', {...joinAgent(user), agentId: 'ag-teo' });
       assert.equal(wrong.success, false);
       const { events } = await announced();
       await t.request(
           'POST', '/__control/visitor-message',
           { json: { conversationId: 'cv-1004', content: 'Hello?' } });
       await events.until('message:new', (p) => p.conversationId === 'cv-1004');
       assert.equal(quiet.seen.length, 0);
     });

  it('takes join-conversation, leave-conversation and heartbeat', async () => {
    const { socket } = await announced();
    assert.deepEqual(
        await emitAck(socket, 'join-conversation', { conversationId: 'cv-1001' }),
        { success: true });
    let sockets = (await t.request('GET', '/__control/sockets')).json.data.sockets;
    assert.ok(sockets[0].rooms.includes('conversation:cv-1001'));
    assert.equal(sockets[0].agent.deviceId, 'desktop-linux-x86_64');
    assert.deepEqual(
        await emitAck(socket, 'leave-conversation', { conversationId: 'cv-1001' }),
        { success: true });
    assert.deepEqual(await emitAck(socket, 'heartbeat', { userType: 'agent' }), { success: true });
    sockets = (await t.request('GET', '/__control/sockets')).json.data.sockets;
    assert.ok(!sockets[0].rooms.includes('conversation:cv-1001'));
    const log = (await t.request('GET', '/__control/live'))
                    .json.data.events.filter((e) => e.kind === 'event')
                    .map((e) => e.event);
    assert.deepEqual(log, ['join-agent', 'join-conversation', 'leave-conversation', 'heartbeat']);
  });

  it('announces every change with a payload the program reads', async () => {
    const { events } = await announced();
    const cases = [
      {
        name: 'visitor message',
        act: () => t.request(
            'POST', '/__control/visitor-message',
            { json: { conversationId: 'cv-1002', content: 'Hallo?' } }),
        expect: [
          ['message:new', { kind: 'NewMessage', conversationId: 'cv-1002' }],
          [
            'notification:message', {
              kind: 'Notification',
              conversationId: 'cv-1002',
              visitorName: 'Ayşe Demir',
              content: 'Hallo?'
            }
          ],
          ['conversation:updated', { kind: 'ConversationChanged', conversationId: 'cv-1002' }],
        ],
      },
      {
        name: 'nameless visitor',
        act: () => t.request(
            'POST', '/__control/visitor-message',
            { json: { conversationId: 'cv-1010', content: 'Hola' } }),
        expect: [[
          'notification:message',
          { kind: 'Notification', conversationId: 'cv-1010', visitorName: null, content: 'Hola' }
        ]],
      },
      {
        name: 'agent reply',
        act: () => t.request(
            'POST', '/api/agent/conversations/cv-1003/messages',
            { token, json: { content: 'Claro.' } }),
        expect: [['message:new', { kind: 'NewMessage', conversationId: 'cv-1003' }]],
      },
      {
        name: 'team message',
        act: () => t.request(
            'POST', '/api/agent/conversations/cv-1001/collab/messages',
            { token, json: { content: 'Mine.' } }),
        expect: [[
          'collab:message:new', {
            kind: 'TeamMessage',
            conversationId: 'cv-1001',
            senderId: 'ag-mara',
            senderName: 'Mara Lindqvist',
            content: 'Mine.'
          }
        ]],
      },
      {
        name: 'status',
        act: () => t.request(
            'PUT', '/api/agent/conversations/cv-1005/status',
            { token, json: { status: 'ACTIVE' } }),
        expect:
            [['conversation:status', { kind: 'ConversationChanged', conversationId: 'cv-1005' }]],
      },
      {
        name: 'take-over',
        act: () => t.request(
            'POST', '/api/agent/conversations/cv-1002/assign',
            { token, json: { agentId: user.id } }),
        expect: [
          ['conversation:assigned', { kind: 'ConversationChanged', conversationId: 'cv-1002' }],
          [
            'collab:message:new', {
              kind: 'TeamMessage',
              conversationId: 'cv-1002',
              senderId: null,
              senderName: null,
              content: 'Mara Lindqvist took over the conversation'
            }
          ],
        ],
      },
      {
        name: 'draft',
        act: () => t.request(
            'POST', '/__control/draft',
            { json: { conversationId: 'cv-1004', text: 'Refunds take five days.' } }),
        expect:
            [['conversation:ai-draft', { kind: 'ConversationChanged', conversationId: 'cv-1004' }]],
      },
    ];
    for (const c of cases) {
      const from = events.seen.length;
      const res = await c.act();
      assert.ok(res.status < 300, `${c.name}: ${res.text}`);
      for (const [event, want] of c.expect) {
        const [payload] = await events.until(event, (p) => {
          const got = parse[event](p);
          return got && Object.entries(want).every(([k, v]) => got[k] === v) &&
              events.seen.indexOf(events.seen.find((s) => s.args[0] === p)) >= from;
        });
        const got = parse[event](payload);
        if (want.kind === 'Notification' || want.kind === 'TeamMessage') {
          assert.ok(got.messageId, `${c.name}: ${event} carries the message id`);
        }
      }
    }
    // A new conversation is announced by its "id" alone.
    const created =
        await t.request('POST', '/__control/new-conversation', { json: { content: 'New here' } });
    const id = created.json.data.conversationId;
    const [payload] = await events.until('conversation:new', (p) => p.id === id);
    assert.equal(payload.conversationId, undefined);
    assert.deepEqual(
        parse['conversation:new'](payload), { kind: 'ConversationChanged', conversationId: id });
    // Every event seen carries a conversation the program can name.
    for (const { event, args } of events.seen) {
      const got = parse[event](args[0]);
      assert.ok(got && got.conversationId, `${event}: ${JSON.stringify(args[0])}`);
    }
  });

  it('lets a test emit any event and close every socket', async () => {
    const { socket } = await announced();
    const custom = next(socket, 'conversation:updated');
    await t.request(
        'POST', '/__control/emit',
        { json: { event: 'conversation:updated', args: [{ id: ' cv-x ' }, 'extra'] } });
    assert.deepEqual(await custom, [{ id: ' cv-x ' }, 'extra']);
    const binary = next(socket, 'message:new');
    await t.request(
        'POST', '/__control/emit',
        { json: { event: 'message:new', args: ['bytes'], binary: true } });
    const [bytes] = await binary;
    assert.ok(Buffer.isBuffer(bytes));
    const gone = next(socket, 'disconnect');
    const closed = await t.request('POST', '/__control/close-sockets');
    assert.equal(closed.json.data.closed, 1);
    assert.equal((await gone)[0], 'io server disconnect');
  });

  it('emits an event many times, at once or spread over a span', async () => {
    const { socket } = await announced();
    for (const { count, spreadMs } of [{ count: 50, spreadMs: 0 }, { count: 40, spreadMs: 200 }]) {
      const seen = [];
      const all = new Promise((resolve) => {
        const on = (payload) => {
          seen.push(payload);
          if (seen.length === count) {
            socket.off('message:new', on);
            resolve();
          }
        };
        socket.on('message:new', on);
      });
      const res = await t.request('POST', '/__control/emit', {
        json: { event: 'message:new', payload: { conversationId: 'cv-1001' }, count, spreadMs }
      });
      assert.equal(res.json.data.count, count);
      await all;
      assert.ok(seen.every((p) => p.conversationId === 'cv-1001'));
    }
    for (const bad of [{ count: 0 }, { count: 1.5 }, { spreadMs: -1 }, { count: '3' }]) {
      const res = await t.request(
          'POST', '/__control/emit', { json: { event: 'message:new', ...bad } });
      assert.equal(res.status, 400, JSON.stringify(bad));
    }
  });

  it('stores each emitted new message in its conversation before its event leaves', async () => {
    const { socket } = await announced();
    const listed = async () =>
        (await t.request('GET', '/api/agent/conversations?limit=50&offset=0', { token }))
            .json.data.conversations;
    const before = await listed();
    const id = before[before.length - 1].id;
    const thread = async () =>
        (await t.request('GET', `/api/agent/conversations/${id}`, { token }))
            .json.data.conversation;
    const first = await thread();
    const count = 30;
    const seen = [];
    let firstStored = null;
    const all = new Promise((resolve) => {
      const on = (payload) => {
        seen.push(payload);
        // The thread read after the first event already holds that event's message.
        if (seen.length === 1) {
          firstStored = thread().then((c) => c.messages.map((m) => m.id));
        }
        if (seen.length === count) {
          socket.off('message:new', on);
          resolve();
        }
      };
      socket.on('message:new', on);
    });
    const res = await t.request('POST', '/__control/emit', {
      json: {
        event: 'message:new',
        payload: { conversationId: id, message: { content: 'Still there?', senderType: 'VISITOR' } },
        count,
        spreadMs: 100,
        store: true
      }
    });
    assert.equal(res.status, 200, res.text);
    await all;
    assert.ok((await firstStored).includes(seen[0].message.id), 'stored before the event');
    const ids = seen.map((p) => p.message.id);
    assert.equal(new Set(ids).size, count, 'each event carries a message of its own');
    for (const p of seen) {
      assert.equal(p.conversationId, id);
      assert.equal(p.message.conversationId, id);
      assert.equal(p.message.content, 'Still there?');
      assert.equal(p.message.senderType, 'VISITOR');
    }
    const last = await thread();
    assert.equal(last.messages.length, first.messages.length + count);
    assert.deepEqual(last.messages.slice(-count).map((m) => m.id), ids);
    assert.equal(last.unreadCount, first.unreadCount + count);
    const after = await listed();
    assert.equal(after[0].id, id, 'the conversation moved to the top of the list');
    assert.equal(after[0].lastMessage.content, 'Still there?');

    // Without the flag nothing is stored.
    await t.request('POST', '/__control/emit', {
      json: { event: 'message:new', payload: { conversationId: id, message: { content: 'x' } } }
    });
    assert.equal((await thread()).messages.length, last.messages.length);

    const cases = [
      { name: 'not a flag', json: { event: 'message:new', store: 'yes' }, status: 400 },
      { name: 'another event', json: { event: 'conversation:updated', store: true }, status: 400 },
      {
        name: 'no message',
        json: { event: 'message:new', payload: { conversationId: id }, store: true },
        status: 400
      },
      {
        name: 'no sender type',
        json: {
          event: 'message:new',
          payload: { conversationId: id, message: { content: 'x' } },
          store: true
        },
        status: 400
      },
      {
        name: 'unknown conversation',
        json: {
          event: 'message:new',
          payload: { conversationId: 'cv-none', message: { content: 'x', senderType: 'VISITOR' } },
          store: true
        },
        status: 404
      },
    ];
    for (const c of cases) {
      const refused = await t.request('POST', '/__control/emit', { json: c.json });
      assert.equal(refused.status, c.status, c.name);
    }
    assert.equal((await thread()).messages.length, last.messages.length, 'refused ones store none');
  });

  it('refuses connections while a test asks it to', async () => {
    await t.request('POST', '/__control/live-refuse', { json: { refuse: true } });
    const socket = t.connect(token);
    await next(socket, 'connect_error');
    await t.request('POST', '/__control/live-refuse', { json: { refuse: false } });
    const again = t.connect(token);
    await next(again, 'connect');
  });
});

describe('stand-in demo life', () => {
  let t;
  before(async () => {
    t = await start({ testMode: false, visitorEveryMs: 20, draftDelayMs: 10 });
  });
  after(() => t.stop());

  it('has visitors write, the assistant draft, colleagues talk and new conversations start',
     async () => {
       const token = await t.login();
       const me = (await t.request('GET', '/api/auth/me', { token })).json.data.user;
       const socket = t.connect(token);
       await next(socket, 'connect');
       const events = recorder(socket, SERVICE_EVENTS);
       await emitAck(socket, 'join-agent', joinAgent(me));
       const [note] = await events.until('notification:message');
       assert.ok(parse['notification:message'](note).messageId);
       const [draft] = await events.until('conversation:ai-draft');
       const [team] = await events.until('collab:message:new');
       assert.equal(parse['collab:message:new'](team).senderName, 'Teo Alvarez');
       const [created] = await events.until('conversation:new');
       assert.ok(parse['conversation:new'](created).conversationId);

       // The stored draft answers a visitor's message of that thread (the demo keeps writing, so
       // it need not be the last one by now).
       const detail =
           await t.request('GET', `/api/agent/conversations/${draft.conversationId}`, { token });
       const c = detail.json.data.conversation;
       const meta = typeof c.metadata === 'string' ? JSON.parse(c.metadata) : c.metadata;
       const answered = c.messages.find((m) => m.id === meta.ai.draft.forMessageId);
       assert.equal(answered.senderType, 'VISITOR');
       assert.equal(meta.ai.draft.status, 'DONE');
     });
});
