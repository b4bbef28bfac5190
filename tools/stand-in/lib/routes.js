'use strict';
// The REST interface under /api/ and the attachment files, answering with the envelope
// {"success","data"}.

const {
  HttpError,
  badRequest,
  notFound,
  ok,
  readBody,
  bearer,
  mediaType,
  jsonObject,
  stringField,
} = require('./http');
const { parseMultipart } = require('./multipart');
const { STATUSES } = require('./store');

const MAX_FILES = 10;
const MAX_FILE_BYTES = 10 * 1024 * 1024;
const MAX_JSON_BYTES = 1024 * 1024;
const MAX_UPLOAD_BYTES = MAX_FILES * MAX_FILE_BYTES + 1024 * 1024;

function signedIn(store, req) {
  const user = store.userForToken(bearer(req.headers.authorization));
  if (!user) throw new HttpError(401, 'UNAUTHORIZED', 'Missing or invalid session token');
  return user;
}

function agent(store, req) {
  const user = signedIn(store, req);
  if (user.role.toUpperCase() !== 'AGENT')
    throw new HttpError(403, 'FORBIDDEN', 'Only agents may use the inbox');
  return user;
}

function count(params, key, fallback, max) {
  const raw = params.get(key);
  if (raw === null) return fallback;
  if (!/^\d{1,6}$/.test(raw) || Number(raw) > max)
    throw badRequest(`"${key}" must be an integer from 0 to ${max}`);
  return Number(raw);
}

async function json(req) { return jsonObject(req, await readBody(req, MAX_JSON_BYTES)); }

// A reply: JSON {"content"} or a multipart form with "content" and up to ten "attachments".
async function reply(req) {
  if (mediaType(req) !== 'multipart/form-data') {
    const content = stringField(await json(req), 'content');
    if (content.trim() === '') throw badRequest('A reply needs text or files');
    return { content, uploads: [] };
  }
  const parts = parseMultipart(req.headers['content-type'], await readBody(req, MAX_UPLOAD_BYTES));
  let content = '';
  const uploads = [];
  for (const part of parts) {
    if (part.name === 'content' && part.filename === undefined) {
      content = part.data.toString('utf8');
    } else if (part.name === 'attachments' || part.name === 'attachments[]') {
      if (!part.filename || part.filename.trim() === '')
        throw badRequest('A file part needs a file name');
      if (part.data.length > MAX_FILE_BYTES)
        throw new HttpError(413, 'TOO_LARGE', 'A file is over 10 MiB');
      const mime =
          (part.contentType || 'application/octet-stream').split(';')[0].trim().toLowerCase();
      uploads.push(
          { name: part.filename.replace(/[\\/]/g, '_'), mime, bytes: Buffer.from(part.data) });
    }
  }
  if (uploads.length > MAX_FILES) throw badRequest(`At most ${MAX_FILES} files per reply`);
  if (content.trim() === '' && uploads.length === 0)
    throw badRequest('A reply needs text or files');
  return { content, uploads };
}

// Pictures are shown in place unless the download link asked for a file; everything else is
// always a download, and nothing served is ever run as a page.
function serveFile(store, res, url, id, method) {
  const file = store.file(id);
  if (!file) throw notFound('File not found');
  const type = store.servedType(file.mime);
  const inline = type.startsWith('image/') && !url.searchParams.has('download');
  res.writeHead(200, {
    'Content-Type': type,
    'Content-Length': file.bytes.length,
    'Content-Disposition':
        `${inline ? 'inline' : 'attachment'}; filename*=UTF-8''${encodeURIComponent(file.name)}`,
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': 'default-src \'none\'',
    'Cache-Control': 'private, max-age=3600',
  });
  res.end(method === 'HEAD' ? undefined : file.bytes);
}

// Routes by method and path segments; `rest` is the conversation sub-path.
async function route(store, req, res, url) {
  let segments;
  try {
    segments = url.pathname.split('/').slice(1).map(decodeURIComponent);
  } catch {
    throw badRequest('Malformed path');
  }
  const method = req.method;
  const at = (...want) =>
      want.length === segments.length && want.every((w, i) => w === null || w === segments[i]);

  if (method === 'GET' && at('healthz')) return ok(res, { status: 'ok' });
  if ((method === 'GET' || method === 'HEAD') && at('files', null, null))
    return serveFile(store, res, url, segments[1], method);

  if (at('api', 'auth', 'login')) {
    if (method !== 'POST') throw new HttpError(405, 'METHOD', 'Use POST');
    const body = await json(req);
    const email = stringField(body, 'email', { nonBlank: true, max: 320 });
    const password = stringField(body, 'password', { nonBlank: true, max: 1024 });
    return ok(res, store.signIn(email, password));
  }
  if (at('api', 'auth', 'me')) {
    if (method !== 'GET') throw new HttpError(405, 'METHOD', 'Use GET');
    const user = signedIn(store, req);
    return ok(res, { user: store.userOut(user), tenant: store.tenantOut() });
  }
  if (at('api', 'auth', 'logout') && method === 'POST') {
    signedIn(store, req);
    store.signOut(bearer(req.headers.authorization));
    return ok(res, { signedOut: true });
  }

  if (at('api', 'agent', 'messages', 'translate')) {
    if (method !== 'POST') throw new HttpError(405, 'METHOD', 'Use POST');
    const user = agent(store, req);
    const body = await json(req);
    const messageId = stringField(body, 'messageId', { nonBlank: true, max: 200 });
    const target = stringField(body, 'targetLanguage', { nonBlank: true, max: 20 });
    return ok(res, store.translate(user, messageId, target));
  }

  if (segments[0] !== 'api' || segments[1] !== 'agent' || segments[2] !== 'conversations')
    throw notFound();

  if (segments.length === 3) {
    if (method !== 'GET') throw new HttpError(405, 'METHOD', 'Use GET');
    const user = agent(store, req);
    const params = url.searchParams;
    const status = params.get('status');
    if (status !== null && !STATUSES.includes(status))
      throw badRequest('"status" must be ACTIVE, WAITING or CLOSED');
    const limit = count(params, 'limit', 20, 100);
    if (limit === 0) throw badRequest('"limit" must be at least 1');
    return ok(
        res, store.list(user, { status, limit, offset: count(params, 'offset', 0, 1000000) }));
  }

  const id = segments[3];
  if (!id) throw notFound('Conversation not found');
  const rest = segments.slice(4).join('/');
  const user = agent(store, req);
  const is = (m, r) => method === m && rest === r;

  if (is('GET', '')) {
    return ok(res, { conversation: store.detailOut(store.conversation(user, id)) });
  }
  if (is('POST', 'messages')) {
    store.conversation(user, id);
    const { content, uploads } = await reply(req);
    return ok(res, { message: store.addAgentMessage(user, id, content, uploads) }, 201);
  }
  if (is('PUT', 'status')) {
    const status = stringField(await json(req), 'status');
    if (!STATUSES.includes(status)) throw badRequest('"status" must be ACTIVE, WAITING or CLOSED');
    return ok(res, store.setStatus(user, id, status));
  }
  if (is('POST', 'assign')) {
    const agentId = stringField(await json(req), 'agentId', { nonBlank: true, max: 200 });
    return ok(res, store.assign(user, id, agentId));
  }
  if (is('POST', 'mark-read')) return ok(res, store.markRead(user, id));
  if (is('GET', 'collab')) return ok(res, store.collab(user, id));
  if (is('POST', 'collab/read')) return ok(res, store.collabRead(user, id));
  if (is('POST', 'collab/messages')) {
    const content = stringField(await json(req), 'content', { nonBlank: true });
    return ok(res, store.addTeamMessage(user, id, content), 201);
  }
  if (is('POST', 'notes')) {
    const content = stringField(await json(req), 'content', { nonBlank: true });
    return ok(res, store.addNote(user, id, content), 201);
  }
  throw notFound();
}

module.exports = { route };
