'use strict';
// The service's state: accounts and sessions, conversations with their threads, notes and team
// chat, and the uploaded files. Every change that the service announces on the live channel goes
// out through `publish`, which the live channel listens to.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const demo = require('./demo');
const phrases = require('./phrases');
const { HttpError, badRequest, notFound } = require('./http');

const STATUSES = ['ACTIVE', 'WAITING', 'CLOSED'];
const LANGUAGES = ['en', 'de', 'tr', 'es', 'fr', 'it', 'pt', 'nl'];
const MAX_THREAD = 500;
const MAX_SESSIONS = 1000;
const MAX_STORED_BYTES = 512 * 1024 * 1024;

// MIME types served back under their own type; anything else is served as a plain download.
const SERVED_TYPES = new Set([
  'image/png',
  'image/jpeg',
  'image/gif',
  'image/webp',
  'application/pdf',
  'text/plain',
  'application/msword',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/vnd.ms-excel',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  'application/zip',
]);

const hashToken = (token) => crypto.createHash('sha256').update(token).digest('hex');

function hashPassword(password) {
  const salt = crypto.randomBytes(16);
  return { salt, hash: crypto.scryptSync(password, salt, 32) };
}

// Every translatable sentence, by its text in any language.
const phraseIndex = new Map();
for (const p of [...phrases.visitor, ...phrases.agent]) {
  for (const text of Object.values(p)) phraseIndex.set(text, p);
}

class Store {
  constructor({ publicUrl, password, stateDir = null, empty = false, now = () => Date.now() }) {
    this.publicUrl = publicUrl.replace(/\/+$/, '');
    this.stateDir = stateDir;
    this.now = now;
    this.listeners = new Set();
    this.sequence = 0;
    this.credentials = new Map(demo.accounts.map((a) => [a.id, hashPassword(password)]));
    this.sessions = new Map(); // token hash -> { userId, issuedAt }
    this.failures = new Map(); // e-mail -> time stamps of refused sign-ins
    this.loadSessions();
    this.reset({ empty });
  }

  // Back to the demo inbox; `empty` leaves the tenant without conversations.
  reset({ empty = false, keepSessions = true } = {}) {
    this.tenant = {...demo.tenant };
    this.accounts = demo.accounts.map((a) => ({...a }));
    this.files = new Map();
    this.storedBytes = 0;
    this.failures.clear();
    if (!keepSessions) {
      this.sessions.clear();
      this.saveSessions();
    }
    const built = demo.build({ now: this.now(), addFile: (f) => this.addFile(f) });
    this.conversations = empty ? [] : built.conversations;
  }

  nextId(prefix) {
    this.sequence += 1;
    return `${prefix}-${(5000 + this.sequence).toString(36)}`;
  }

  timestamp() { return new Date(this.now()).toISOString(); }

  subscribe(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  publish(tenantId, event, payload) {
    for (const listener of this.listeners) listener({ tenantId, event, payload });
  }

  // ---- accounts and sessions ----

  account(id) { return this.accounts.find((a) => a.id === id); }

  signIn(email, password) {
    const key = email.trim().toLowerCase();
    const now = this.now();
    const recent = (this.failures.get(key) || []).filter((t) => now - t < 60000);
    if (this.failures.size > 10000) this.failures.clear();
    if (recent.length >= 10) throw new HttpError(429, 'RATE_LIMITED', 'Too many sign-in attempts');
    const account = this.accounts.find((a) => a.email === key);
    const stored = account && this.credentials.get(account.id);
    const given = crypto.scryptSync(password, stored ? stored.salt : Buffer.alloc(16), 32);
    if (!stored || !crypto.timingSafeEqual(given, stored.hash)) {
      this.failures.set(key, [...recent, now]);
      throw new HttpError(401, 'INVALID_CREDENTIALS', 'Invalid e-mail or password');
    }
    this.failures.delete(key);
    const token = crypto.randomBytes(32).toString('base64url');
    this.sessions.set(hashToken(token), { userId: account.id, issuedAt: now });
    // Maps keep insertion order: the oldest sessions go first.
    for (const hash of this.sessions.keys()) {
      if (this.sessions.size <= MAX_SESSIONS) break;
      this.sessions.delete(hash);
    }
    this.saveSessions();
    return { token, user: this.userOut(account), tenant: this.tenantOut() };
  }

  userForToken(token) {
    const session = typeof token === 'string' && this.sessions.get(hashToken(token));
    return session ? this.account(session.userId) || null : null;
  }

  signOut(token) {
    this.sessions.delete(hashToken(token));
    this.saveSessions();
  }

  // Sessions survive a restart of the stand-in when it has a state folder; only hashes of the
  // tokens are written.
  loadSessions() {
    if (!this.stateDir) return;
    try {
      const saved = JSON.parse(fs.readFileSync(path.join(this.stateDir, 'sessions.json'), 'utf8'));
      for (const [hash, s] of Object.entries(saved)) {
        if (typeof s.userId === 'string') this.sessions.set(hash, s);
      }
    } catch {
      // No saved sessions yet, or an unreadable file: start without any.
    }
  }

  saveSessions() {
    if (!this.stateDir) return;
    fs.mkdirSync(this.stateDir, { recursive: true, mode: 0o700 });
    const file = path.join(this.stateDir, 'sessions.json');
    fs.writeFileSync(
        `${file}.tmp`, JSON.stringify(Object.fromEntries(this.sessions)), { mode: 0o600 });
    fs.renameSync(`${file}.tmp`, file);
  }

  // ---- files ----

  // Links to files need no session (the program fetches previews without one), so their ids
  // are not guessable.
  addFile({ name, mime, bytes }) {
    if (this.storedBytes + bytes.length > MAX_STORED_BYTES) {
      throw new HttpError(507, 'STORAGE_FULL', 'No room for more files');
    }
    const id = `fl-${crypto.randomBytes(12).toString('hex')}`;
    this.files.set(id, { id, name, mime, bytes, createdAt: this.timestamp() });
    this.storedBytes += bytes.length;
    return id;
  }

  file(id) { return this.files.get(id) || null; }

  servedType(mime) { return SERVED_TYPES.has(mime) ? mime : 'application/octet-stream'; }

  fileLink(file) { return `${this.publicUrl}/files/${file.id}/${encodeURIComponent(file.name)}`; }

  // ---- records as the service writes them ----

  userOut(a) {
    const user = { id: a.id, name: a.name, email: a.email, role: a.role, tenantId: a.tenantId };
    if (a.status) user.status = a.status;
    return user;
  }

  tenantOut() { return { id: this.tenant.id, name: this.tenant.name }; }

  agentRef(id) {
    const a = id && this.account(id);
    return a ? { id: a.id, name: a.name } : null;
  }

  person(id) {
    const a = this.account(id);
    return a ? { id: a.id, name: a.name, email: a.email } : null;
  }

  attachmentOut({ fileId, link }) {
    const f = this.files.get(fileId);
    if (!f) return null;
    const out = {
      id: f.id,
      filename: f.name,
      originalName: f.name,
      mimeType: f.mime,
      size: f.bytes.length
    };
    if (link !== 'download') out.url = this.fileLink(f);
    if (link !== 'url') out.downloadUrl = `${this.fileLink(f)}?download=1`;
    return out;
  }

  messageOut(c, m) {
    return {
      id: m.id,
      conversationId: c.id,
      content: m.content,
      senderType: m.senderType,
      senderId: m.senderId || null,
      sender: m.senderName ? { name: m.senderName } : null,
      createdAt: m.createdAt,
      attachments: m.attachments.map((x) => this.attachmentOut(x)).filter(Boolean),
    };
  }

  // The members a conversation's summary and its detail begin with, in this order.
  headOut(c) {
    return {
      id: c.id,
      status: c.status,
      createdAt: c.createdAt,
      updatedAt: c.updatedAt,
      visitor: c.visitor,
      assignedAgent: this.agentRef(c.assignedAgentId),
    };
  }

  summaryOut(c) {
    const last = c.messages[c.messages.length - 1];
    return {
      ...this.headOut(c),
      lastMessage: last ?
          { content: last.content, createdAt: last.createdAt, senderType: last.senderType } :
          null,
      unreadCount: c.unread,
    };
  }

  detailOut(c) {
    const out = {
      ...this.headOut(c),
      messages: c.messages.map((m) => this.messageOut(c, m)),
      internalNotes: c.notes,
      unreadCount: c.unread,
    };
    if ('metadata' in c) out.metadata = c.metadata;
    return out;
  }

  // ---- conversations ----

  conversation(user, id) {
    const c = this.conversations.find((x) => x.id === id && x.tenantId === user.tenantId);
    if (!c) throw notFound('Conversation not found');
    return c;
  }

  list(user, { status, limit, offset }) {
    const mine = this.conversations.filter((c) => c.tenantId === user.tenantId);
    const counts = { total: mine.length, active: 0, waiting: 0, closed: 0 };
    for (const c of mine) counts[c.status.toLowerCase()] += 1;
    const chosen = mine.filter((c) => !status || c.status === status)
                       .sort(
                           (x, y) =>
                               (x.updatedAt < y.updatedAt     ? 1 :
                                    x.updatedAt > y.updatedAt ? -1 :
                                                                0));
    return {
      conversations: chosen.slice(offset, offset + limit).map((c) => this.summaryOut(c)),
      counts,
      pagination: { limit, offset, total: chosen.length },
    };
  }

  touch(c, at) {
    c.updatedAt = at;
    this.publish(c.tenantId, 'conversation:updated', {
      conversationId: c.id,
      status: c.status,
      updatedAt: c.updatedAt,
      unreadCount: c.unread,
    });
  }

  systemLine(c, text) {
    const m = {
      id: this.nextId('ms'),
      content: text,
      senderType: 'SYSTEM',
      createdAt: this.timestamp(),
      attachments: []
    };
    c.messages.push(m);
    this.publish(
        c.tenantId, 'message:new', { conversationId: c.id, message: this.messageOut(c, m) });
  }

  teamSystemLine(c, text) {
    const line = {
      id: this.nextId('tm'),
      content: text,
      messageType: 'SYSTEM',
      createdAt: this.timestamp(),
      sender: null
    };
    c.collab.push(line);
    this.publish(c.tenantId, 'collab:message:new', { conversationId: c.id, message: line });
  }

  addAgentMessage(user, id, content, uploads) {
    const c = this.conversation(user, id);
    if (c.messages.length >= MAX_THREAD)
      throw new HttpError(409, 'THREAD_FULL', 'Conversation is full');
    const m = {
      id: this.nextId('ms'),
      content,
      senderType: 'AGENT',
      senderId: user.id,
      senderName: user.name,
      createdAt: this.timestamp(),
      attachments: uploads.map((u) => ({ fileId: this.addFile(u), link: 'both' })),
    };
    c.messages.push(m);
    if (c.status === 'WAITING') {
      c.status = 'ACTIVE';
      this.publish(c.tenantId, 'conversation:status', { conversationId: c.id, status: c.status });
    }
    if (!c.assignedAgentId) c.assignedAgentId = user.id;
    const message = this.messageOut(c, m);
    this.publish(c.tenantId, 'message:new', { conversationId: c.id, message });
    this.touch(c, m.createdAt);
    return message;
  }

  // A visitor writes: the thread grows, the unread count rises and agents are notified.
  addVisitorMessage(id, content, { fileIds = [] } = {}) {
    const c = this.conversations.find((x) => x.id === id);
    if (!c) throw notFound('Conversation not found');
    if (c.messages.length >= MAX_THREAD)
      throw new HttpError(409, 'THREAD_FULL', 'Conversation is full');
    const m = {
      id: this.nextId('ms'),
      content,
      senderType: 'VISITOR',
      senderName: demo.visitorLabel(c.visitor),
      createdAt: this.timestamp(),
      attachments: fileIds.map((fileId) => ({ fileId, link: 'both' })),
    };
    c.messages.push(m);
    c.unread += 1;
    if (c.visitor) c.visitor.isOnline = true;
    if (c.status === 'CLOSED') {
      c.status = 'WAITING';
      this.publish(c.tenantId, 'conversation:status', { conversationId: c.id, status: c.status });
    }
    const message = this.messageOut(c, m);
    this.publish(c.tenantId, 'message:new', { conversationId: c.id, message });
    const visitor = { id: c.visitor && c.visitor.id };
    if (c.visitor && c.visitor.userName) visitor.userName = c.visitor.userName;
    if (c.visitor && c.visitor.userEmail) visitor.userEmail = c.visitor.userEmail;
    if (c.visitor && c.visitor.displayName) visitor.displayName = c.visitor.displayName;
    this.publish(c.tenantId, 'notification:message', {
      conversationId: c.id,
      message: { id: m.id, content: m.content, senderType: 'VISITOR', createdAt: m.createdAt },
      visitor,
    });
    this.touch(c, m.createdAt);
    return message;
  }

  // Test control: a message stored without any announcement, for a test that sends the live
  // events itself. A visitor's message raises the unread count; the conversation moves to the top
  // of the list either way. The thread's usual size limit does not apply.
  storeMessage(id, { content, senderType }) {
    const c = this.conversations.find((x) => x.id === id);
    if (!c) throw notFound('Conversation not found');
    const m = {
      id: this.nextId('ms'),
      content,
      senderType,
      senderName: senderType === 'VISITOR' ? demo.visitorLabel(c.visitor) : undefined,
      createdAt: this.timestamp(),
      attachments: [],
    };
    c.messages.push(m);
    if (senderType === 'VISITOR') c.unread += 1;
    c.updatedAt = m.createdAt;
    return this.messageOut(c, m);
  }

  newConversation({ visitor, content, lang = 'en' }) {
    const c = {
      id: this.nextId('cv'),
      tenantId: this.tenant.id,
      status: 'WAITING',
      lang,
      visitor,
      assignedAgentId: null,
      messages: [],
      notes: [],
      collab: [],
      collabRead: {},
      unread: 0,
      createdAt: this.timestamp(),
      updatedAt: this.timestamp(),
    };
    this.conversations.push(c);
    this.publish(c.tenantId, 'conversation:new', { id: c.id, conversation: this.summaryOut(c) });
    this.addVisitorMessage(c.id, content);
    return c;
  }

  // The assistant finishes a draft answering the conversation's last visitor message.
  setDraft(id, text, { lowConfidence = false, asText = false } = {}) {
    const c = this.conversations.find((x) => x.id === id);
    if (!c) throw notFound('Conversation not found');
    const last = [...c.messages].reverse().find((m) => m.senderType === 'VISITOR');
    if (!last) throw badRequest('No visitor message to answer');
    const draft = {
      status: 'DONE',
      text,
      forMessageId: last.id,
      lowConfidence,
      autoSentAt: null,
      createdAt: this.timestamp()
    };
    let base = c.metadata;
    if (typeof base === 'string') {
      try {
        base = JSON.parse(base);
      } catch {
        base = null;
      }
    }
    if (base === null || typeof base !== 'object' || Array.isArray(base)) base = {};
    const metadata = {...base, ai: {...(base.ai || {}), draft } };
    c.metadata = asText ? JSON.stringify(metadata) : metadata;
    this.publish(c.tenantId, 'conversation:ai-draft', { conversationId: c.id, draft });
    return draft;
  }

  setStatus(user, id, status) {
    const c = this.conversation(user, id);
    const previous = c.status;
    c.status = status;
    if (previous !== status) {
      const verb = { ACTIVE: 'reopened', WAITING: 'put on hold', CLOSED: 'closed' }[status];
      this.systemLine(c, `Conversation ${verb} by ${user.name}`);
    }
    this.publish(
        c.tenantId, 'conversation:status',
        { conversationId: c.id, status, previousStatus: previous });
    this.touch(c, this.timestamp());
    return { conversationId: c.id, status };
  }

  assign(user, id, agentId) {
    const c = this.conversation(user, id);
    const agent = this.account(agentId);
    if (!agent || agent.tenantId !== user.tenantId || agent.role.toUpperCase() !== 'AGENT') {
      throw badRequest('"agentId" is not an agent of this tenant');
    }
    if (c.assignedAgentId !== agent.id) {
      c.assignedAgentId = agent.id;
      this.teamSystemLine(c, `${agent.name} took over the conversation`);
    }
    if (c.status !== 'ACTIVE') {
      c.status = 'ACTIVE';
      this.publish(c.tenantId, 'conversation:status', { conversationId: c.id, status: c.status });
    }
    this.publish(
        c.tenantId, 'conversation:assigned',
        { conversationId: c.id, agentId: agent.id, agent: this.agentRef(agent.id) });
    this.touch(c, this.timestamp());
    return { conversationId: c.id, assignedAgent: this.agentRef(agent.id) };
  }

  markRead(user, id) {
    const c = this.conversation(user, id);
    const changed = c.unread !== 0;
    c.unread = 0;
    if (changed) this.touch(c, c.updatedAt);
    return { conversationId: c.id, unreadCount: 0 };
  }

  collab(user, id) {
    const c = this.conversation(user, id);
    const lastRead = c.collabRead[user.id];
    const readUpTo = lastRead ? c.collab.findIndex((m) => m.id === lastRead) + 1 : 0;
    return { messages: c.collab, unreadCount: c.collab.length - readUpTo };
  }

  collabRead(user, id) {
    const c = this.conversation(user, id);
    const last = c.collab[c.collab.length - 1];
    if (last) c.collabRead[user.id] = last.id;
    return { conversationId: c.id, lastReadId: last ? last.id : null };
  }

  addTeamMessage(user, id, content) {
    const c = this.conversation(user, id);
    const message = {
      id: this.nextId('tm'),
      content,
      messageType: 'TEXT',
      createdAt: this.timestamp(),
      sender: this.person(user.id)
    };
    c.collab.push(message);
    this.publish(c.tenantId, 'collab:message:new', { conversationId: c.id, message });
    return { message };
  }

  addNote(user, id, content) {
    const c = this.conversation(user, id);
    const note = {
      id: this.nextId('nt'),
      content,
      createdAt: this.timestamp(),
      agent: this.person(user.id)
    };
    c.notes.push(note);
    this.touch(c, c.updatedAt);
    return { note };
  }

  // A deterministic translation: the demo's own sentences have real translations; any other text
  // comes back marked with the target language.
  translate(user, messageId, target) {
    const language = target.trim().toLowerCase();
    if (!LANGUAGES.includes(language)) throw badRequest(`Unsupported target language "${target}"`);
    for (const c of this.conversations) {
      if (c.tenantId !== user.tenantId) continue;
      const m = c.messages.find((x) => x.id === messageId);
      if (!m) continue;
      const phrase = phraseIndex.get(m.content);
      const known = phrase && phrase[language];
      const source = phrase ? Object.keys(phrase).find((k) => phrase[k] === m.content) : c.lang;
      return {
        messageId,
        sourceLanguage: source,
        targetLanguage: language,
        translatedText: known || `[${language.toUpperCase()}] ${m.content}`,
      };
    }
    throw notFound('Message not found');
  }
}

module.exports = {
  Store,
  STATUSES
};
