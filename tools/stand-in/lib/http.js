'use strict';
// Small helpers shared by the REST routes, the control calls and the live channel: the response
// envelope, reading a request body with a cap, the bearer token of a request, and an error type
// that carries its HTTP status.

class HttpError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

const badRequest = (message) => new HttpError(400, 'BAD_REQUEST', message);
const notFound = (message = 'Not found') => new HttpError(404, 'NOT_FOUND', message);

function sendJson(res, status, value, headers = {}) {
  if (res.headersSent || res.destroyed) return;
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(body);
}

const ok = (res, data, status = 200) => sendJson(res, status, { success: true, data });

function fail(res, error) {
  const status = error instanceof HttpError ? error.status : 500;
  const code = error instanceof HttpError ? error.code : 'INTERNAL';
  const message = error instanceof HttpError ? error.message : 'Internal error';
  sendJson(res, status, { success: false, data: null, error: { code, message } });
}

// Reads the whole body into one buffer (or gives the one read before); a body over `limit` bytes
// is refused with 413.
function readBody(req, limit) {
  if (req.bodyBuffer !== undefined) {
    if (req.bodyBuffer.length > limit) {
      return Promise.reject(new HttpError(413, 'TOO_LARGE', `Request body over ${limit} bytes`));
    }
    return Promise.resolve(req.bodyBuffer);
  }
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let done = false;
    req.on('data', (chunk) => {
      if (done) return;
      size += chunk.length;
      if (size > limit) {
        done = true;
        req.resume();
        reject(new HttpError(413, 'TOO_LARGE', `Request body over ${limit} bytes`));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!done) {
        done = true;
        resolve(Buffer.concat(chunks, size));
      }
    });
    req.on('error', (err) => {
      if (!done) {
        done = true;
        reject(err);
      }
    });
  });
}

// The token of an "Authorization: Bearer <token>" header, or null.
function bearer(header) {
  const match = typeof header === 'string' && /^Bearer (.+)$/i.exec(header);
  return match ? match[1] : null;
}

function mediaType(req) {
  return String(req.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
}

// The body of a JSON call: must be one JSON object.
function jsonObject(req, body) {
  if (mediaType(req) !== 'application/json') throw badRequest('Expected application/json');
  let value;
  try {
    value = JSON.parse(body.toString('utf8'));
  } catch {
    throw badRequest('Body is not valid JSON');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw badRequest('Body must be a JSON object');
  }
  return value;
}

// A member that must be a string; `nonBlank` also refuses white space only.
function stringField(object, key, { nonBlank = false, max = 20000 } = {}) {
  const value = object[key];
  if (typeof value !== 'string') throw badRequest(`"${key}" must be a string`);
  if (nonBlank && value.trim() === '') throw badRequest(`"${key}" must not be empty`);
  if (value.length > max) throw badRequest(`"${key}" is longer than ${max} characters`);
  return value;
}

module.exports = {
  HttpError,
  badRequest,
  notFound,
  ok,
  fail,
  readBody,
  bearer,
  mediaType,
  jsonObject,
  stringField,
};
