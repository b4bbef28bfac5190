#!/usr/bin/env node
'use strict';
// Command line of the service stand-in. Prints "READY <port>" as its first line once it listens.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { createStandIn } = require('./lib/app');

const usage = `Usage: node server.js [options]
  --port N              port to listen on (default 8443; 0 picks a free one)
  --host ADDR           address to listen on (default 127.0.0.1)
  --cert FILE           server certificate chain, PEM (default .dev/tls/server.pem)
  --key FILE            server private key, PEM (default .dev/tls/server-key.pem)
  --public-url URL      origin written into attachment links (default https://localhost:PORT)
  --password-file FILE  demo accounts' password; created with a random one when missing
                        (without this option a random password is made for this run)
  --state-dir DIR       keep session tokens (their hashes) here across restarts
  --visitor-every S     a demo visitor writes every S seconds (default 40; 0 stops it)
  --ping-interval MS    live channel ping interval (default 25000)
  --ping-timeout MS     live channel ping time-out (default 20000)
  --empty               start with no conversations
  --test-mode           enable the /__control/ calls and the request log (no demo visitor)
  --help                show this text`;

function parse(argv) {
  const root = path.resolve(__dirname, '..', '..');
  const o = {
    port: 8443,
    host: '127.0.0.1',
    cert: path.join(root, '.dev/tls/server.pem'),
    key: path.join(root, '.dev/tls/server-key.pem'),
    visitorEvery: null,
  };
  const number = (text, name) => {
    if (!/^\d+$/.test(text)) throw new Error(`${name} needs a whole number`);
    return Number(text);
  };
  const text = (value) => value;
  // Options that take a value: the field it goes to and how the value is read.
  const valued = {
    '--port': ['port', number],
    '--host': ['host', text],
    '--cert': ['cert', text],
    '--key': ['key', text],
    '--public-url': ['publicUrl', text],
    '--password-file': ['passwordFile', text],
    '--state-dir': ['stateDir', text],
    '--visitor-every': ['visitorEvery', number],
    '--ping-interval': ['pingInterval', number],
    '--ping-timeout': ['pingTimeout', number],
  };
  const flags = { '--empty': 'empty', '--test-mode': 'testMode', '--help': 'help' };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (Object.hasOwn(valued, arg)) {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      const [field, read] = valued[arg];
      i += 1;
      o[field] = read(argv[i], arg);
    } else if (Object.hasOwn(flags, arg)) {
      o[flags[arg]] = true;
    } else {
      throw new Error(`unknown option ${arg}`);
    }
  }
  if (o.port > 65535) throw new Error('--port must be below 65536');
  return o;
}

function password(file) {
  if (!file) return { value: crypto.randomBytes(9).toString('base64url'), made: true };
  try {
    const value = fs.readFileSync(file, 'utf8').replace(/\r?\n$/, '');
    if (value === '') throw new Error(`${file} is empty`);
    return { value, made: false };
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
  const value = crypto.randomBytes(9).toString('base64url');
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  fs.writeFileSync(file, `${value}\n`, { mode: 0o600, flag: 'wx' });
  return { value, made: true };
}

async function main() {
  let o;
  try {
    o = parse(process.argv.slice(2));
  } catch (err) {
    process.stderr.write(`stand-in: ${err.message}\n${usage}\n`);
    process.exit(2);
  }
  if (o.help) {
    process.stdout.write(`${usage}\n`);
    return;
  }
  let cert;
  let key;
  try {
    cert = fs.readFileSync(o.cert);
    key = fs.readFileSync(o.key);
  } catch (err) {
    process.stderr.write(
        `stand-in: cannot read the TLS files (${err.message}); run scripts/dev-ca first\n`);
    process.exit(1);
  }
  const pw = password(o.passwordFile);
  const standIn = await createStandIn({
    port: o.port,
    host: o.host,
    cert,
    key,
    publicUrl: o.publicUrl,
    password: pw.value,
    testMode: o.testMode,
    stateDir: o.stateDir,
    visitorEveryMs: (o.visitorEvery ?? (o.testMode ? 0 : 40)) * 1000,
    pingInterval: o.pingInterval,
    pingTimeout: o.pingTimeout,
    empty: o.empty,
  });
  process.stdout.write(`READY ${standIn.port}\n`);
  process.stdout.write(`stand-in listening on ${standIn.url}${o.testMode ? ' (test mode)' : ''}\n`);
  if (!o.passwordFile) process.stdout.write(`demo password for this run: ${pw.value}\n`);
  const stop = () => {
    standIn.close().finally(() => process.exit(0));
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main().catch((err) => {
  process.stderr.write(`stand-in: ${err.stack || err}\n`);
  process.exit(1);
});
