'use strict';
// Shared by the stand-in's tests: a development CA made by scripts/dev-ca in a temporary folder,
// an in-process stand-in on a free port, HTTPS calls that trust that CA, and live-channel
// clients. Waits are on events with deadlines, never sleeps.

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { io } = require('socket.io-client');
const { createStandIn } = require('../lib/app');

const root = path.resolve(__dirname, '..', '..', '..');
const PASSWORD = 'correct horse battery staple';
const AGENT = 'mara@orvane.example';

let tls = null;
function devCa() {
  if (!tls) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stand-in-ca-'));
    execFileSync(path.join(root, 'scripts', 'dev-ca'), [dir], { stdio: 'ignore' });
    tls = {
      dir,
      ca: fs.readFileSync(path.join(dir, 'ca.pem')),
      cert: fs.readFileSync(path.join(dir, 'server.pem')),
      key: fs.readFileSync(path.join(dir, 'server-key.pem')),
    };
    process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  }
  return tls;
}

async function start(options = {}) {
  const { cert, key, ca } = devCa();
  const standIn =
      await createStandIn({ port: 0, cert, key, password: PASSWORD, testMode: true, ...options });
  const agent = new https.Agent({ ca, keepAlive: true });

  // One HTTPS call: `json` sends a JSON body, `body` sends raw bytes with `headers`.
  function request(method, pathAndQuery, { token, json, body, headers = {}, url } = {}) {
    return new Promise((resolve, reject) => {
      const h = {...headers };
      let payload = body;
      if (json !== undefined) {
        payload = Buffer.from(JSON.stringify(json));
        h['Content-Type'] = 'application/json';
      }
      if (token !== undefined) h.Authorization = `Bearer ${token}`;
      if (payload !== undefined) h['Content-Length'] = Buffer.byteLength(payload);
      const target = url || `https://localhost:${standIn.port}${pathAndQuery}`;
      const req = https.request(target, { method, headers: h, agent }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const raw = Buffer.concat(chunks);
          let parsed;
          try {
            parsed = JSON.parse(raw.toString('utf8'));
          } catch {
            parsed = undefined;
          }
          resolve({
            status: res.statusCode,
            headers: res.headers,
            raw,
            text: raw.toString('utf8'),
            json: parsed
          });
        });
        res.on('error', reject);
      });
      req.on('error', reject);
      req.end(payload);
    });
  }

  async function login(email = AGENT, password = PASSWORD) {
    const res = await request('POST', '/api/auth/login', { json: { email, password } });
    if (res.status !== 200) throw new Error(`sign-in answered ${res.status}: ${res.text}`);
    return res.json.data.token;
  }

  const sockets = [];
  function connect(token, { header = true, auth = true } = {}) {
    const socket = io(`https://localhost:${standIn.port}`, {
      path: '/socket.io/',
      transports: ['websocket'],
      reconnection: false,
      ca,
      extraHeaders: header ? { Authorization: `Bearer ${token}` } : {},
      auth: auth ? { token } : {},
    });
    sockets.push(socket);
    return socket;
  }

  async function stop() {
    for (const s of sockets) s.close();
    agent.destroy();
    await standIn.close();
  }

  return { standIn, request, login, connect, stop };
}

// The next `event` on an emitter, or a failure after `ms`.
function next(emitter, event, ms = 30000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      emitter.off(event, on);
      reject(new Error(`no "${event}" within ${ms} ms`));
    }, ms);
    timer.unref();
    const on = (...args) => {
      clearTimeout(timer);
      resolve(args);
    };
    emitter.once(event, on);
  });
}

// Collects every payload of the given events; `until(event, test)` waits for a matching one.
function recorder(socket, events) {
  const seen = [];
  const waiters = [];
  for (const event of events) {
    socket.on(event, (...args) => {
      seen.push({ event, args });
      for (const w of [...waiters]) {
        if (w.event === event && w.test(args[0])) {
          waiters.splice(waiters.indexOf(w), 1);
          clearTimeout(w.timer);
          w.resolve(args);
        }
      }
    });
  }
  return {
    seen,
    until(event, test = () => true, ms = 30000) {
      const hit = seen.find((s) => s.event === event && test(s.args[0]));
      if (hit) return Promise.resolve(hit.args);
      return new Promise((resolve, reject) => {
        const w = { event, test, resolve };
        w.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`no matching "${event}" within ${ms} ms`));
        }, ms);
        w.timer.unref();
        waiters.push(w);
      });
    },
  };
}

// Asks the server to ack an emitted event, so a test knows the server handled it.
function emitAck(socket, event, payload, ms = 30000) {
  return socket.timeout(ms).emitWithAck(event, payload);
}

module.exports = {
  start,
  next,
  recorder,
  emitAck,
  PASSWORD,
  AGENT,
  root
};
