'use strict';
// Test mode: the control calls shape answers, cut connections and show what the program sent;
// without test mode they do not exist. Malformed requests never bring the stand-in down.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { start, next, PASSWORD, AGENT } = require('./helpers');

describe('stand-in test mode', () => {
  let t;
  before(async () => {
    t = await start();
  });
  beforeEach(() => t.request('POST', '/__control/reset', { json: {} }));
  after(() => t.stop());

  it('logs the exact sign-in body and the bearer token of the session check', async () => {
    const body = `{"email":"${AGENT}","password":"${PASSWORD}"}`;
    const res = await t.request(
        'POST', '/api/auth/login', { body, headers: { 'Content-Type': 'application/json' } });
    const token = res.json.data.token;
    await t.request('GET', '/api/auth/me', { token });
    await t.request('GET', '/api/agent/conversations?limit=50&offset=0&status=WAITING', { token });
    const log = (await t.request('GET', '/__control/requests')).json.data.requests;
    assert.deepEqual(
        log.map((r) => [r.method, r.path, r.status]),
        [
          ['POST', '/api/auth/login', 200],
          ['GET', '/api/auth/me', 200],
          ['GET', '/api/agent/conversations', 200],
        ],
    );
    assert.equal(log[0].body, body);
    assert.equal(log[0].headers['content-type'], 'application/json');
    assert.equal(log[1].headers.authorization, `Bearer ${token}`);
    assert.equal(log[2].rawQuery, 'limit=50&offset=0&status=WAITING');
    assert.deepEqual(log[2].query, [['limit', '50'], ['offset', '0'], ['status', 'WAITING']]);
    const later =
        (await t.request('GET', `/__control/requests?since=${log[1].seq}`)).json.data.requests;
    assert.deepEqual(later.map((r) => r.path), ['/api/agent/conversations']);
  });

  it('logs the parts of a multipart reply', async () => {
    const token = await t.login();
    const body = '--b\r\nContent-Disposition: form-data; name="content"\r\n\r\nsee file\r\n' +
        '--b\r\nContent-Disposition: form-data; name="attachments"; filename="n.txt"\r\nContent-Type: text/plain\r\n\r\nabc\r\n--b--\r\n';
    await t.request(
        'POST', '/api/agent/conversations/cv-1001/messages',
        { token, body, headers: { 'Content-Type': 'multipart/form-data; boundary=b' } });
    const [entry] = (await t.request('GET', '/__control/requests')).json.data.requests.slice(-1);
    assert.deepEqual(entry.parts, [
      { name: 'content', filename: null, contentType: null, size: 8, text: 'see file' },
      { name: 'attachments', filename: 'n.txt', contentType: 'text/plain', size: 3, text: null },
    ]);
  });

  it('makes a path answer a given status, body and delay, a given number of times', async () => {
    const cases = [
      {
        name: 'status with envelope',
        rule: { path: '/api/auth/me', status: 500, body: { success: false } },
        status: 500,
        text: '{"success":false}'
      },
      {
        name: 'raw text',
        rule: { path: '/api/auth/me', rawBody: '{"success":true,"data":null}' },
        status: 200,
        text: '{"success":true,"data":null}'
      },
      {
        name: 'prefix and method',
        rule: { method: 'get', path: '/api/auth/*', status: 429 },
        status: 429,
        text: ''
      },
      {
        name: 'many bytes',
        rule: { path: '/api/auth/me', bodyBytes: 70000, contentType: 'image/png' },
        status: 200,
        size: 70000
      },
      {
        name: 'padded',
        rule: { path: '/api/auth/me', rawBody: 'abc', padTo: 70000 },
        status: 200,
        size: 70000,
        head: 'abc\0'
      },
    ];
    for (const c of cases) {
      const added =
          await t.request('POST', '/__control/overrides', { json: {...c.rule, times: 1 } });
      assert.equal(added.status, 200, c.name);
      const res = await t.request('GET', '/api/auth/me');
      assert.equal(res.status, c.status, c.name);
      if (c.text !== undefined) assert.equal(res.text, c.text, c.name);
      if (c.size !== undefined) assert.equal(res.raw.length, c.size, c.name);
      if (c.head !== undefined)
        assert.equal(res.raw.subarray(0, c.head.length).toString('latin1'), c.head, c.name);
      assert.equal(
          (await t.request('GET', '/api/auth/me')).status, 401, `${c.name}: used once only`);
    }
    await t.request('POST', '/__control/overrides', { json: { path: '/healthz', delayMs: 300 } });
    const began = Date.now();
    await t.request('GET', '/healthz');
    assert.ok(Date.now() - began >= 300, 'delayed');
    await t.request('DELETE', '/__control/overrides');
    const refused = await t.request(
        'POST', '/__control/overrides', { json: { path: 'no-slash', cut: 'sideways' } });
    assert.equal(refused.status, 400);
  });

  it('cuts a connection before the answer or in the middle of the body', async () => {
    await t.request(
        'POST', '/__control/overrides',
        { json: { path: '/api/auth/me', cut: 'before-head', times: 1 } });
    await assert.rejects(t.request('GET', '/api/auth/me'), /socket hang up|ECONNRESET/);
    await t.request('POST', '/__control/overrides', {
      json: {
        path: '/api/auth/me',
        cut: 'mid-body',
        body: { success: true, data: { padding: 'x'.repeat(1000) } },
        times: 1
      }
    });
    await assert.rejects(t.request('GET', '/api/auth/me'), /aborted|ECONNRESET/);
    assert.equal((await t.request('GET', '/healthz')).status, 200);
  });

  it('serves a passed request but holds its answer back or never sends it', async () => {
    const token = await t.login();
    const path = '/api/agent/conversations/cv-1001/messages';
    const thread = async () =>
        (await t.request('GET', '/api/agent/conversations/cv-1001', { token }))
            .json.data.conversation.messages.map((m) => m.content);
    await t.request(
        'POST', '/__control/overrides',
        { json: { path, method: 'POST', pass: true, delayMs: 3000, times: 1 } });
    const began = Date.now();
    let answered = false;
    const late = t.request('POST', path, { token, json: { content: 'stored, answered late' } })
        .finally(() => { answered = true; });
    // Stored before the answer goes.
    let stored = false;
    while (!answered && !(stored = (await thread()).includes('stored, answered late')));
    assert.ok(stored && !answered, 'stored while its answer was held back');
    const res = await late;
    assert.ok(Date.now() - began >= 3000, 'held back');
    assert.equal(res.status, 201);
    assert.equal(res.json.data.message.content, 'stored, answered late');

    await t.request(
        'POST', '/__control/overrides',
        { json: { path, method: 'POST', pass: true, cut: 'before-head', times: 1 } });
    await assert.rejects(
        t.request('POST', path, { token, json: { content: 'stored, never answered' } }),
        /socket hang up|ECONNRESET/);
    assert.deepEqual((await thread()).filter((c) => c.startsWith('stored, ')),
                     ['stored, answered late', 'stored, never answered']);
    const refused = await t.request(
        'POST', '/__control/overrides', { json: { path, pass: true, cut: 'mid-body' } });
    assert.equal(refused.status, 400);
  });

  it('drops every other connection, live ones included', async () => {
    const token = await t.login();
    const socket = t.connect(token);
    await next(socket, 'connect');
    const gone = next(socket, 'disconnect');
    const res = await t.request('POST', '/__control/drop-connections');
    assert.ok(res.json.data.dropped >= 1);
    assert.equal((await gone)[0], 'transport close');
    // The client's pooled connections are gone too: requests on them fail until the pool has
    // noticed, but the stand-in goes on serving.
    const deadline = Date.now() + 30000;
    let status = null;
    while (status === null && Date.now() < deadline) {
      status = await t.request('GET', '/api/auth/me', { token }).then((r) => r.status, () => null);
    }
    assert.equal(status, 200);
  });

  it('resets the data and forgets sessions unless asked to keep them', async () => {
    const token = await t.login();
    await t.request(
        'PUT', '/api/agent/conversations/cv-1001/status', { token, json: { status: 'CLOSED' } });
    await t.request('POST', '/__control/reset', { json: { keepSessions: true } });
    const detail = await t.request('GET', '/api/agent/conversations/cv-1001', { token });
    assert.equal(detail.json.data.conversation.status, 'ACTIVE');
    await t.request('POST', '/__control/reset', { json: { empty: true } });
    assert.equal((await t.request('GET', '/api/auth/me', { token })).status, 401);
    const fresh = await t.login();
    const list =
        await t.request('GET', '/api/agent/conversations?limit=50&offset=0', { token: fresh });
    assert.deepEqual(list.json.data, {
      conversations: [],
      counts: { total: 0, active: 0, waiting: 0, closed: 0 },
      pagination: { limit: 50, offset: 0, total: 0 }
    });
  });

  it('answers malformed requests with a 400 envelope and keeps running', async () => {
    const token = await t.login();
    const paths = [
      ['POST', '/api/auth/login'],
      ['PUT', '/api/agent/conversations/cv-1001/status'],
      ['POST', '/api/agent/conversations/cv-1001/assign'],
      ['POST', '/api/agent/conversations/cv-1001/messages'],
      ['POST', '/api/agent/conversations/cv-1001/collab/messages'],
      ['POST', '/api/agent/conversations/cv-1001/notes'],
      ['POST', '/api/agent/messages/translate'],
      ['POST', '/__control/overrides'],
      ['POST', '/__control/emit'],
    ];
    const bodies = [
      '', 'null', '[]', '"text"', '{', '{"content":null,"status":{},"agentId":[]}', '\u0000\uffff'
    ];
    for (const [method, path] of paths) {
      for (const body of bodies) {
        const res = await t.request(
            method, path, { token, body, headers: { 'Content-Type': 'application/json' } });
        assert.equal(res.status, 400, `${method} ${path} ${JSON.stringify(body)}: ${res.text}`);
        assert.equal(res.json.success, false);
      }
    }
    assert.equal((await t.request('GET', '/healthz')).status, 200);
  });

  it('limits sign-in attempts per e-mail address', async () => {
    let status;
    for (let i = 0; i < 11; i += 1) {
      status = (await t.request('POST', '/api/auth/login', {
                 json: { email: 'teo@orvane.example', password: 'guess' }
               })).status;
    }
    assert.equal(status, 429);
  });
});

describe('stand-in without test mode', () => {
  let t;
  before(async () => {
    t = await start({ testMode: false });
  });
  after(() => t.stop());

  it('has no control calls and keeps no request log', async () => {
    for (const [method, path] of [
             ['POST', '/__control/reset'], ['GET', '/__control/requests'],
             ['POST', '/__control/emit']]) {
      const res = await t.request(method, path, { json: {} });
      assert.equal(res.status, 404, path);
      assert.equal(res.json.success, false);
    }
    assert.equal(t.standIn.requests.entries.length, 0);
  });
});
