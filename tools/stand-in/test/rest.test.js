'use strict';
// The REST answers have the shape that the desktop program's records read, and every call
// behaves as the program relies on.

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { start, PASSWORD, AGENT } = require('./helpers');
const { envelopeProblems, records, rfc3339 } = require('./records');

const assertShape = (res, record, what) => {
  assert.ok(res.status >= 200 && res.status < 300, `${what}: status ${res.status}: ${res.text}`);
  assert.deepEqual(envelopeProblems(res.json, record), [], `${what}: ${res.text.slice(0, 400)}`);
};

const assertRefused = (res, status, what) => {
  assert.equal(res.status, status, `${what}: ${res.text}`);
  assert.equal(res.json.success, false, what);
  assert.equal(typeof res.json.error.message, 'string', what);
};

const magic = {
  'image/png': (b) =>
      b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  'image/jpeg': (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/gif': (b) => b.subarray(0, 6).toString() === 'GIF89a',
  'image/webp': (b) =>
      b.subarray(0, 4).toString() === 'RIFF' && b.subarray(8, 12).toString() === 'WEBP',
  'application/pdf': (b) => b.subarray(0, 5).toString() === '%PDF-',
  'application/zip': (b) => b.readUInt32LE(0) === 0x04034b50,
};

// The program's rule for offering the assistant's draft, to see that the demo offers some.
function offeredDraft(detail) {
  let meta = detail.metadata;
  if (meta === undefined || meta === null) return null;
  if (typeof meta === 'string') {
    try {
      meta = JSON.parse(meta);
    } catch {
      return null;
    }
  }
  const draft = meta && meta.ai && meta.ai.draft;
  if (!draft || draft.status !== 'DONE') return null;
  if (draft.autoSentAt !== undefined && draft.autoSentAt !== null) return null;
  if (typeof draft.text !== 'string' || typeof draft.forMessageId !== 'string') return null;
  const at = detail.messages.findIndex((m) => m.id === draft.forMessageId);
  if (at < 0 || draft.text.trim() === '') return null;
  const team = (m) =>
      m.senderId === 'draftsmith' || ['AGENT', 'AI'].includes(m.senderType.toUpperCase());
  if (detail.messages.slice(at + 1).some(team)) return null;
  return { text: draft.text.trim(), lowConfidence: draft.lowConfidence === true };
}

describe('stand-in REST interface', () => {
  let t;
  let token;
  before(async () => {
    t = await start();
    token = await t.login();
  });
  after(() => t.stop());

  describe('sign-in and session check', () => {
    it('signs an agent in and knows the session by its bearer token', async () => {
      const res = await t.request(
          'POST', '/api/auth/login', { json: { email: AGENT, password: PASSWORD } });
      assertShape(res, records.LoginData, 'sign-in');
      const { token: fresh, user, tenant } = res.json.data;
      assert.ok(typeof fresh === 'string' && fresh.length >= 32);
      assert.equal(user.role.toUpperCase(), 'AGENT');
      assert.equal(tenant.id, user.tenantId);
      const me = await t.request('GET', '/api/auth/me', { token: fresh });
      assertShape(me, records.MeData, 'session check');
      assert.deepEqual(me.json.data.user, user);
      assert.equal(me.json.data.user.status, 'ONLINE');
    });

    it('refuses wrong credentials with 401 and malformed sign-ins with 400', async () => {
      const cases = [
        { name: 'wrong password', json: { email: AGENT, password: 'nope' }, status: 401 },
        {
          name: 'unknown e-mail',
          json: { email: 'nobody@orvane.example', password: PASSWORD },
          status: 401
        },
        { name: 'password missing', json: { email: AGENT }, status: 400 },
        { name: 'e-mail a number', json: { email: 7, password: PASSWORD }, status: 400 },
        { name: 'body a list', json: [AGENT, PASSWORD], status: 400 },
        {
          name: 'body not JSON',
          body: '{"email":',
          headers: { 'Content-Type': 'application/json' },
          status: 400
        },
        {
          name: 'form body',
          body: 'email=a&password=b',
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
          status: 400
        },
      ];
      for (const c of cases) {
        const res = await t.request('POST', '/api/auth/login', c);
        assertRefused(res, c.status, c.name);
      }
    });

    it('signs in a user who is no agent, whose token the inbox refuses', async () => {
      const other = await t.login('olive@orvane.example');
      const me = await t.request('GET', '/api/auth/me', { token: other });
      assertShape(me, records.MeData, 'session check');
      assert.notEqual(me.json.data.user.role.toUpperCase(), 'AGENT');
      assertRefused(
          await t.request('GET', '/api/agent/conversations', { token: other }), 403, 'inbox');
    });

    it('answers 401 to a missing or unknown token', async () => {
      assertRefused(await t.request('GET', '/api/auth/me'), 401, 'no token');
      assertRefused(
          await t.request('GET', '/api/auth/me', { token: `${token}x` }), 401, 'unknown token');
      assertRefused(
          await t.request('GET', '/api/auth/me', { token: ` ${token}` }), 401,
          'token with a blank');
      assertRefused(
          await t.request('GET', '/api/agent/conversations?limit=50&offset=0'), 401,
          'list without token');
    });
  });

  describe('conversation list', () => {
    it('gives each status tab its rows and the counts of every status', async () => {
      const all = await t.request('GET', '/api/agent/conversations?limit=50&offset=0', { token });
      assertShape(all, records.ConversationsPage, 'list');
      const rows = all.json.data.conversations;
      const counts = all.json.data.counts;
      assert.ok(rows.length >= 35 && rows.length <= 50, `demo has ${rows.length} conversations`);
      assert.equal(counts.total, rows.length);
      for (const status of ['ACTIVE', 'WAITING', 'CLOSED']) {
        const res = await t.request(
            'GET', `/api/agent/conversations?limit=50&offset=0&status=${status}`, { token });
        assertShape(res, records.ConversationsPage, status);
        const tab = res.json.data.conversations;
        assert.ok(tab.length >= 5, `${status} has ${tab.length}`);
        assert.ok(tab.every((r) => r.status === status), status);
        assert.equal(counts[status.toLowerCase()], tab.length, status);
        assert.deepEqual(res.json.data.counts, counts, status);
      }
      const stamps = rows.map((r) => r.updatedAt);
      assert.deepEqual(stamps, [...stamps].sort().reverse(), 'newest first');
      assert.ok(rows.some((r) => r.unreadCount > 0) && rows.some((r) => r.unreadCount === 0));
      assert.ok(rows.every((r) => rfc3339.test(r.updatedAt)));
    });

    it('pages with limit and offset', async () => {
      const first = await t.request('GET', '/api/agent/conversations?limit=5&offset=0', { token });
      const second = await t.request('GET', '/api/agent/conversations?limit=5&offset=5', { token });
      const ids = (r) => r.json.data.conversations.map((c) => c.id);
      assert.equal(ids(first).length, 5);
      assert.equal(ids(second).length, 5);
      assert.ok(ids(second).every((id) => !ids(first).includes(id)));
    });

    it('refuses malformed list queries with 400', async () => {
      for (const query
               of ['status=active', 'status=OPEN', 'limit=abc', 'limit=-1', 'limit=0', 'offset=1.5',
                   'limit=1000']) {
        assertRefused(
            await t.request('GET', `/api/agent/conversations?${query}`, { token }), 400, query);
      }
    });
  });

  describe('conversation detail', () => {
    it('shows every feature of the inbox in readable records', async () => {
      const list = await t.request('GET', '/api/agent/conversations?limit=50&offset=0', { token });
      const seen = {
        senders: new Set(),
        types: new Set(),
        drafts: [],
        notes: 0,
        online: new Set(),
        names: 0,
        nameless: 0
      };
      for (const row of list.json.data.conversations) {
        const res = await t.request('GET', `/api/agent/conversations/${row.id}`, { token });
        assertShape(res, records.DetailData, row.id);
        const c = res.json.data.conversation;
        assert.ok(c, `${row.id}: conversation present`);
        assert.equal(c.id, row.id);
        assert.equal(c.status, row.status);
        for (const m of c.messages) {
          assert.ok(rfc3339.test(m.createdAt), `${m.id} time`);
          seen.senders.add(m.senderId === 'draftsmith' ? 'draftsmith' : m.senderType.toUpperCase());
          for (const a of m.attachments) {
            seen.types.add(a.mimeType);
            const link = (a.downloadUrl || a.url).trim();
            assert.ok(link.startsWith('https://'), link);
            const file = await t.request('GET', '', { url: link });
            assert.equal(file.status, 200, link);
            assert.equal(file.raw.length, a.size, `${link} size`);
            assert.equal(file.headers['content-type'], a.mimeType, link);
            assert.ok(magic[a.mimeType](file.raw), `${link} is a real ${a.mimeType}`);
          }
        }
        seen.notes += c.internalNotes.length;
        const draft = offeredDraft(c);
        if (draft) seen.drafts.push({...draft, asText: typeof c.metadata === 'string' });
        if (c.visitor) {
          seen.online.add(c.visitor.isOnline === true);
          const name =
              ['displayName', 'userName', 'userEmail'].some((k) => (c.visitor[k] || '').trim());
          if (name)
            seen.names += 1;
          else
            seen.nameless += 1;
        }
      }
      assert.deepEqual(
          [...seen.senders].sort(), ['AGENT', 'AI', 'SYSTEM', 'VISITOR', 'draftsmith']);
      for (const type of Object.keys(magic))
        assert.ok(seen.types.has(type), `an attachment of type ${type}`);
      assert.ok(seen.drafts.some((d) => !d.asText), 'a draft given as an object');
      assert.ok(seen.drafts.some((d) => d.asText), 'a draft given as JSON text');
      assert.ok(seen.drafts.some((d) => d.lowConfidence), 'a low-confidence draft');
      assert.ok(seen.notes > 0, 'internal notes');
      assert.deepEqual([...seen.online].sort(), [false, true]);
      assert.ok(seen.names > 0 && seen.nameless > 0, 'visitors with and without names');
    });

    it('answers 404 for an unknown conversation', async () => {
      assertRefused(
          await t.request('GET', '/api/agent/conversations/cv-none', { token }), 404, 'unknown');
      assertRefused(
          await t.request('GET', '/api/agent/conversations//messages', { token }), 404, 'empty id');
    });
  });

  describe('replies', () => {
    it('takes a reply as JSON and adds it to the thread', async () => {
      const content = 'Line one\n"quoted" \\ backslash – ünïcödé';
      const res = await t.request(
          'POST', '/api/agent/conversations/cv-1002/messages', { token, json: { content } });
      assertShape(res, records.SentData, 'reply');
      const sent = res.json.data.message;
      assert.equal(sent.content, content);
      assert.equal(sent.senderType, 'AGENT');
      const detail = await t.request('GET', '/api/agent/conversations/cv-1002', { token });
      assert.deepEqual(detail.json.data.conversation.messages.at(-1), sent);
    });

    it('takes a reply as a multipart form and serves its files back', async () => {
      const png = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
      const pdf = Buffer.from('%PDF-1.4\n%%EOF\n');
      const boundary = 'bv-boundary-7f3a';
      const part = (headers, data) => Buffer.concat(
          [Buffer.from(`--${boundary}\r\n${headers}\r\n\r\n`), data, Buffer.from('\r\n')]);
      const body = Buffer.concat([
        part('Content-Disposition: form-data; name="content"', Buffer.alloc(0)),
        part(
            'Content-Disposition: form-data; name="attachments"; filename="shot.png"\r\nContent-Type: image/png',
            png),
        part(
            'Content-Disposition: form-data; name="attachments"; filename="a %22b%22.pdf"\r\nContent-Type: application/pdf',
            pdf),
        Buffer.from(`--${boundary}--\r\n`),
      ]);
      const res = await t.request('POST', '/api/agent/conversations/cv-1004/messages', {
        token,
        body,
        headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}` },
      });
      assertShape(res, records.SentData, 'reply with files');
      const { message } = res.json.data;
      assert.equal(message.content, '');
      assert.deepEqual(
          message.attachments.map((a) => [a.originalName, a.mimeType, a.size]),
          [
            ['shot.png', 'image/png', png.length],
            ['a "b".pdf', 'application/pdf', pdf.length],
          ],
      );
      const back = await t.request('GET', '', { url: message.attachments[0].downloadUrl });
      assert.deepEqual(back.raw, png);
      const doc = await t.request('GET', '', { url: message.attachments[1].url });
      assert.deepEqual(doc.raw, pdf);
      assert.match(doc.headers['content-disposition'], /^attachment;/);
    });

    it('refuses malformed replies with 400', async () => {
      const path = '/api/agent/conversations/cv-1004/messages';
      const cases = [
        { name: 'content a number', json: { content: 5 } },
        { name: 'blank text, no files', json: { content: '  ' } },
        { name: 'no boundary', body: 'x', headers: { 'Content-Type': 'multipart/form-data' } },
        {
          name: 'no closing boundary',
          body: '--b\r\nContent-Disposition: form-data; name="content"\r\n\r\nhi',
          headers: { 'Content-Type': 'multipart/form-data; boundary=b' }
        },
        {
          name: 'part without name',
          body: '--b\r\nContent-Disposition: form-data\r\n\r\nhi\r\n--b--',
          headers: { 'Content-Type': 'multipart/form-data; boundary=b' }
        },
      ];
      for (const c of cases)
        assertRefused(await t.request('POST', path, { token, ...c }), 400, c.name);
    });
  });

  describe('actions, side panel and translation', () => {
    it('changes status, takes over and marks read', async () => {
      const status = await t.request(
          'PUT', '/api/agent/conversations/cv-1006/status', { token, json: { status: 'CLOSED' } });
      assertShape(status, null, 'status');
      let detail = await t.request('GET', '/api/agent/conversations/cv-1006', { token });
      assert.equal(detail.json.data.conversation.status, 'CLOSED');
      assert.equal(detail.json.data.conversation.messages.at(-1).senderType, 'SYSTEM');

      const assign = await t.request(
          'POST', '/api/agent/conversations/cv-1006/assign',
          { token, json: { agentId: 'ag-mara' } });
      assertShape(assign, null, 'assign');
      detail = await t.request('GET', '/api/agent/conversations/cv-1006', { token });
      assert.equal(detail.json.data.conversation.assignedAgent.id, 'ag-mara');
      assert.equal(detail.json.data.conversation.status, 'ACTIVE');

      const read = await t.request('POST', '/api/agent/conversations/cv-1006/mark-read', { token });
      assertShape(read, null, 'mark read');
      const list = await t.request('GET', '/api/agent/conversations?limit=50&offset=0', { token });
      assert.equal(list.json.data.conversations.find((c) => c.id === 'cv-1006').unreadCount, 0);

      assertRefused(
          await t.request(
              'PUT', '/api/agent/conversations/cv-1006/status',
              { token, json: { status: 'closed' } }),
          400, 'status case');
      assertRefused(
          await t.request(
              'POST', '/api/agent/conversations/cv-1006/assign',
              { token, json: { agentId: 'us-olive' } }),
          400, 'assign to no agent');
      assertRefused(
          await t.request('POST', '/api/agent/conversations/cv-none/mark-read', { token }), 404,
          'mark unknown');
    });

    it('keeps the team chat with system lines, its read mark, team messages and notes',
       async () => {
         const collab =
             await t.request('GET', '/api/agent/conversations/cv-1001/collab', { token });
         assertShape(collab, records.CollabData, 'team chat');
         const lines = collab.json.data.messages;
         assert.ok(
             lines.some((m) => m.messageType === 'SYSTEM') &&
             lines.some((m) => m.sender && m.sender.name));
         assertShape(
             await t.request('POST', '/api/agent/conversations/cv-1001/collab/read', { token }),
             null, 'read mark');
         assert.equal(
             (await t.request('GET', '/api/agent/conversations/cv-1001/collab', { token }))
                 .json.data.unreadCount,
             0);

         assertShape(
             await t.request(
                 'POST', '/api/agent/conversations/cv-1001/collab/messages',
                 { token, json: { content: 'On it.' } }),
             null, 'team message');
         const after = await t.request('GET', '/api/agent/conversations/cv-1001/collab', { token });
         assert.equal(after.json.data.messages.at(-1).content, 'On it.');
         assert.equal(after.json.data.messages.at(-1).sender.id, 'ag-mara');

         assertShape(
             await t.request(
                 'POST', '/api/agent/conversations/cv-1001/notes',
                 { token, json: { content: 'Call back at 5.' } }),
             null, 'note');
         const detail = await t.request('GET', '/api/agent/conversations/cv-1001', { token });
         assert.equal(
             detail.json.data.conversation.internalNotes.at(-1).content, 'Call back at 5.');
         assertRefused(
             await t.request(
                 'POST', '/api/agent/conversations/cv-1001/notes',
                 { token, json: { content: ' ' } }),
             400, 'blank note');
       });

    it('translates deterministically per target language', async () => {
      const translate = (messageId, targetLanguage) => t.request(
          'POST', '/api/agent/messages/translate', { token, json: { messageId, targetLanguage } });
      const tr = await translate('cv-1001-m2', 'tr');
      assertShape(tr, records.TranslationData, 'translate');
      assert.equal(
          tr.json.data.translatedText, 'Ödemem başarısız oldu ama para hesabımdan çekildi.');
      const results = new Set();
      for (const lang of ['en', 'tr', 'de', 'es']) {
        const first = (await translate('cv-1008-m1', lang)).json.data.translatedText;
        assert.equal((await translate('cv-1008-m1', lang)).json.data.translatedText, first, lang);
        results.add(first);
      }
      assert.equal(results.size, 4);
      assertRefused(await translate('cv-none-m1', 'de'), 404, 'unknown message');
      assertRefused(await translate('cv-1001-m2', 'klingon'), 400, 'unknown language');
    });
  });
});
