'use strict';
// A strict multipart/form-data reader (RFC 7578) for replies with files. It works on the whole
// body in memory: the body is already capped by the caller.

const { badRequest } = require('./http');

function boundaryOf(contentType) {
  const match = /;\s*boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType || '');
  const boundary = match && (match[1] || match[2]);
  if (!boundary || boundary.length > 200) throw badRequest('Multipart body without a boundary');
  return boundary;
}

// Parameters of a Content-Disposition header: name="..." and filename="..." (quoted-string with
// backslash escapes, or a token), plus filename*=UTF-8''... when given.
function dispositionParams(value) {
  const params = {};
  const re = /;\s*([A-Za-z*]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^;\s]*))/g;
  let m;
  while ((m = re.exec(value)) !== null) {
    const key = m[1].toLowerCase();
    let v = m[2] !== undefined ? m[2].replace(/\\(.)/g, '$1') : m[3];
    if (key === 'filename*') {
      const ext = /^utf-8''(.*)$/i.exec(v);
      if (!ext) continue;
      try {
        v = decodeURIComponent(ext[1]);
      } catch {
        throw badRequest('Malformed filename* parameter');
      }
      params.filename = v;
      continue;
    }
    // HTML form senders (and libcurl) write a quote and line breaks in a file name as %22, %0D
    // and %0A; nothing else is escaped that way.
    if (key === 'filename') v = v.replace(/%22|%0D|%0A/gi, (e) => decodeURIComponent(e));
    if (!(key in params)) params[key] = v;
  }
  return params;
}

function parseHeaders(text) {
  const headers = {};
  for (const line of text.split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon <= 0) throw badRequest('Malformed part header');
    headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
  }
  return headers;
}

// Returns the parts in order: { name, filename (or undefined), contentType, data (Buffer) }.
function parseMultipart(contentType, body) {
  const boundary = boundaryOf(contentType);
  const delimiter = Buffer.from(`--${boundary}`);
  const parts = [];
  let pos = body.indexOf(delimiter);
  if (pos < 0) throw badRequest('Multipart body without its first boundary');
  for (;;) {
    pos += delimiter.length;
    if (body.subarray(pos, pos + 2).toString() === '--') break; // closing delimiter
    if (body.subarray(pos, pos + 2).toString() !== '\r\n')
      throw badRequest('Malformed boundary line');
    pos += 2;
    const headEnd = body.indexOf('\r\n\r\n', pos);
    if (headEnd < 0) throw badRequest('Part without a header end');
    const headers = parseHeaders(body.subarray(pos, headEnd).toString('utf8'));
    const dataStart = headEnd + 4;
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), dataStart);
    if (next < 0) throw badRequest('Multipart body without its closing boundary');
    const disposition = headers['content-disposition'] || '';
    if (!/^form-data\b/i.test(disposition)) throw badRequest('Part is not form-data');
    const params = dispositionParams(disposition);
    if (typeof params.name !== 'string') throw badRequest('Part without a name');
    parts.push({
      name: params.name,
      filename: params.filename,
      contentType: headers['content-type'],
      data: body.subarray(dataStart, next),
    });
    pos = next + 2;
    if (parts.length > 64) throw badRequest('Too many parts');
  }
  return parts;
}

module.exports = { parseMultipart };
