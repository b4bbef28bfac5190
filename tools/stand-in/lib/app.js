'use strict';
// Puts the stand-in together: one HTTPS server for the REST interface, the attachment files and
// the live channel, with the test controls when asked for.

const https = require('node:https');
const { Store } = require('./store');
const { Live } = require('./live');
const { route } = require('./routes');
const { Log, Overrides, answer, passThrough, control } = require('./control');
const { DemoVisitor } = require('./visitor');
const { fail, readBody, mediaType } = require('./http');
const { parseMultipart } = require('./multipart');

const MAX_BODY = 110 * 1024 * 1024;
const LOGGED_TEXT = 1024 * 1024;

function describeBody(req, body) {
  if (body.length === 0) return { body: null, json: null, parts: null };
  if (mediaType(req) === 'multipart/form-data') {
    let parts = null;
    try {
      parts = parseMultipart(req.headers['content-type'], body)
                  .map((p) => ({
                         name: p.name,
                         filename: p.filename === undefined ? null : p.filename,
                         contentType: p.contentType === undefined ? null : p.contentType,
                         size: p.data.length,
                         text: p.filename === undefined ? p.data.toString('utf8') : null,
                       }));
    } catch {
      // Logged as it came; the route answers the malformed form with 400.
    }
    return { body: null, json: null, parts, size: body.length };
  }
  const text = body.length <= LOGGED_TEXT ? body.toString('utf8') : null;
  let json = null;
  try {
    json = text === null ? null : JSON.parse(text);
  } catch {
    json = null;
  }
  return { body: text, json, parts: null, size: body.length };
}

// Options: port, host, cert, key (PEM texts), publicUrl, password, testMode, stateDir,
// visitorEveryMs, draftDelayMs, pingInterval, pingTimeout, empty.
async function createStandIn(options) {
  const store = new Store({
    publicUrl: options.publicUrl || 'https://localhost',
    password: options.password,
    stateDir: options.stateDir,
    empty: options.empty,
  });
  const ctx = {
    store,
    testMode: options.testMode === true,
    requests: new Log(),
    liveLog: new Log(),
    overrides: new Overrides(),
    sockets: new Set(),
  };

  const server = https.createServer(
      { key: options.key, cert: options.cert, ALPNProtocols: ['http/1.1'] },
      (req, res) => handle(ctx, req, res).catch((err) => {
        if (!err.status)
          process.stderr.write(`stand-in: ${req.method} ${req.url}: ${err.stack || err}\n`);
        fail(res, err);
      }),
  );
  // The TLS sockets, as requests and live connections see them, so that a control call can
  // tell its own connection from the others.
  server.on('secureConnection', (socket) => {
    ctx.sockets.add(socket);
    socket.on('close', () => ctx.sockets.delete(socket));
  });
  server.on('clientError', (err, socket) => {
    if (socket.writable)
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
    else
      socket.destroy();
  });

  ctx.live = new Live(server, store, {
    log: ctx.testMode ? (entry) => ctx.liveLog.add(entry) : null,
    pingInterval: options.pingInterval,
    pingTimeout: options.pingTimeout,
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 8443, options.host || '127.0.0.1', resolve);
  });
  const port = server.address().port;
  store.publicUrl = (options.publicUrl || `https://localhost:${port}`).replace(/\/+$/, '');

  const visitor = new DemoVisitor(store, {
    everyMs: options.visitorEveryMs || 0,
    draftDelayMs: options.draftDelayMs,
  });
  visitor.start();

  return {
    port,
    url: store.publicUrl,
    store,
    live: ctx.live,
    requests: ctx.requests,
    close: async () => {
      visitor.stop();
      for (const socket of ctx.sockets) socket.destroy();
      server.closeAllConnections();
      await ctx.live.close();
    },
  };
}

async function handle(ctx, req, res) {
  const url = new URL(req.url, 'https://stand-in.invalid');
  if (ctx.testMode && url.pathname.startsWith('/__control/')) return control(ctx, req, res, url);

  if (ctx.testMode) {
    const body = req.method === 'GET' || req.method === 'HEAD' ? Buffer.alloc(0) :
                                                                 await readBody(req, MAX_BODY);
    req.bodyBuffer = body;
    const entry = ctx.requests.add({
      method: req.method,
      path: url.pathname,
      rawQuery: url.search.replace(/^\?/, ''),
      query: [...url.searchParams.entries()],
      headers: req.headers,
      ...describeBody(req, body),
      status: null,
    });
    res.on('finish', () => {
      entry.status = res.statusCode;
    });
    const rule = ctx.overrides.take(req.method, url.pathname);
    if (rule && rule.pass)
      return passThrough(rule, req, res, () => route(ctx.store, req, res, url));
    if (rule) return answer(rule, req, res);
  }
  return route(ctx.store, req, res, url);
}

module.exports = { createStandIn };
