'use strict';
// The demo inbox: one tenant, its agents, about forty conversations over the three statuses, and
// the files they carry. Everything is built from a fixed seed and the start time, so two starts
// show the same inbox with fresh time stamps.

const fs = require('node:fs');
const path = require('node:path');
const phrases = require('./phrases');
const documents = require('./documents');

const tenant = {
  id: 'tn-orvane',
  name: 'Orvane Outdoors'
};

// Every account signs in with the one demo password given to the stand-in.
const accounts = [
  {
    id: 'ag-mara',
    name: 'Mara Lindqvist',
    email: 'mara@orvane.example',
    role: 'AGENT',
    status: 'ONLINE'
  },
  { id: 'ag-teo', name: 'Teo Alvarez', email: 'teo@orvane.example', role: 'Agent', status: 'AWAY' },
  { id: 'ag-selin', name: 'Selin Kaya', email: 'selin@orvane.example', role: 'agent' },
  {
    id: 'us-olive',
    name: 'Olive Brandt',
    email: 'olive@orvane.example',
    role: 'ADMIN',
    status: 'ONLINE'
  },
].map((a) => ({...a, tenantId: tenant.id }));

const sites = {
  shop: { id: 'st-shop', name: 'Orvane Shop' },
  help: { id: 'st-help', name: 'Orvane Help Center' },
  rent: { id: 'st-rent', name: 'Orvane Rentals' },
};

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The demo files, read and built once: every reset stores them afresh under new ids.
const assetDir = path.join(__dirname, '..', 'assets');
const read = (name) => fs.readFileSync(path.join(assetDir, name));
const assets = {
  checkout: { name: 'checkout-error.png', mime: 'image/png', bytes: read('checkout-error.png') },
  parcel: { name: 'parcel-label.jpg', mime: 'image/jpeg', bytes: read('parcel-label.jpg') },
  spinner: { name: 'spinner.gif', mime: 'image/gif', bytes: read('spinner.gif') },
  mug: { name: 'mug.webp', mime: 'image/webp', bytes: read('mug.webp') },
  badge: { name: 'badge.png', mime: 'image/png', bytes: read('badge.png') },
  invoice: {
    name: 'invoice-2024-0815.pdf',
    mime: 'application/pdf',
    bytes: documents.pdf([
      'Invoice 2024-0815', 'Orvane Outdoors', 'Trail tent 2P    189.00 EUR',
      'Total             189.00 EUR'
    ]),
  },
  returnLabel: {
    name: 'return-label.pdf',
    mime: 'application/pdf',
    bytes: documents.pdf(['Return label', 'Orvane Outdoors returns desk', 'Reference RT-55120']),
  },
  logs: {
    name: 'app-logs.zip',
    mime: 'application/zip',
    bytes: documents.zip([
      {
        name: 'logs/app.log',
        text: '2024-09-01 10:02:11 checkout: bank answered 502\n'.repeat(40)
      },
      { name: 'logs/device.txt', text: 'Pixel 7, Android 14, Orvane app 3.2.1\n' },
    ]),
  },
};

// Stores every demo file; gives their ids by the same keys.
function loadAssets(addFile) {
  return Object.fromEntries(
      Object.entries(assets).map(([key, file]) => [key, addFile(file)]));
}

// Builds the conversations; `now` is the start time in milliseconds.
function build({ now, addFile }) {
  const random = mulberry32(20240901);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const at = (minutesAgo) => new Date(now - minutesAgo * 60000).toISOString();
  const files = loadAssets(addFile);
  const agentName = Object.fromEntries(accounts.map((a) => [a.id, a.name]));
  const person = (id) => {
    const a = accounts.find((x) => x.id === id);
    return { id: a.id, name: a.name, email: a.email };
  };

  const conversations = [];
  function conversation(seed) {
    const c = {
      id: seed.id,
      tenantId: tenant.id,
      status: seed.status,
      lang: seed.lang || 'en',
      visitor: seed.visitor === undefined ? null : seed.visitor,
      assignedAgentId: seed.agent || null,
      messages: [],
      notes: [],
      collab: [],
      collabRead: {},
      unread: seed.unread || 0,
      createdAt: at(seed.started),
      updatedAt: at(seed.started),
    };
    if ('metadata' in seed) c.metadata = seed.metadata;
    let n = 0;
    for (const m of seed.thread || []) {
      n += 1;
      const msg = {
        id: `${c.id}-m${n}`,
        content: m.text,
        senderType: m.type,
        senderId: m.senderId,
        senderName: m.senderName,
        createdAt: at(m.ago),
        attachments:
            (m.files || []).map((f) => (typeof f === 'string' ? { fileId: f, link: 'both' } : f)),
      };
      if (m.type === 'AGENT' && !m.senderId) {
        msg.senderId = m.agent || c.assignedAgentId || 'ag-mara';
        msg.senderName = agentName[msg.senderId];
      }
      if (m.type.toUpperCase() === 'AI' || m.senderId === 'draftsmith')
        msg.senderName = msg.senderName || 'Draftsmith';
      if (m.type === 'VISITOR') msg.senderName = visitorLabel(c.visitor);
      c.messages.push(msg);
      c.updatedAt = msg.createdAt;
    }
    let k = 0;
    for (const note of seed.notes || []) {
      k += 1;
      c.notes.push({
        id: `${c.id}-n${k}`,
        content: note.text,
        createdAt: at(note.ago),
        agent: person(note.by)
      });
    }
    k = 0;
    for (const line of seed.team || []) {
      k += 1;
      c.collab.push({
        id: `${c.id}-t${k}`,
        content: line.text,
        messageType: line.system ? 'SYSTEM' : 'TEXT',
        createdAt: at(line.ago),
        sender: line.system ? null : person(line.by),
      });
    }
    conversations.push(c);
    return c;
  }

  const v = phrases.visitor;
  const a = phrases.agent;

  // Showcase conversations, newest first: every kind of sender, attachment and draft.
  conversation({
    id: 'cv-1001',
    status: 'ACTIVE',
    lang: 'de',
    agent: 'ag-mara',
    unread: 2,
    started: 95,
    visitor: {
      id: 'vi-jonas',
      displayName: 'Jonas Weber',
      userEmail: 'jonas.weber@example.com',
      isOnline: true,
      country: 'Germany',
      city: 'Berlin',
      currentUrl: 'https://shop.orvane.example/checkout',
      site: sites.shop,
    },
    thread: [
      { type: 'SYSTEM', text: 'Conversation started on shop.orvane.example/checkout', ago: 95 },
      { type: 'VISITOR', text: v[7].de, ago: 94, files: [files.checkout] },
      {
        type: 'AI',
        senderId: 'draftsmith',
        text: 'I have passed this to a colleague who can see payments. One moment please.',
        ago: 93
      },
      { type: 'AGENT', text: a[0].de, ago: 60 },
      {
        type: 'VISITOR',
        text: 'Hier ist noch das Paketlabel, falls das hilft.',
        ago: 12,
        files: [files.parcel]
      },
      { type: 'VISITOR', text: v[8].de, ago: 3 },
    ],
    metadata: {
      channel: 'widget',
      ai: {
        draft: {
          status: 'DONE',
          text:
              '  Die Zahlung wurde nicht abgeschlossen; der Betrag wird innerhalb von drei Werktagen automatisch freigegeben.  ',
          forMessageId: 'cv-1001-m6',
          lowConfidence: false,
          autoSentAt: null,
          model: 'draftsmith-2',
        },
      },
    },
    notes: [
      {
        text: 'Bank reference 48213 — checked with the payment provider, no charge booked.',
        ago: 50,
        by: 'ag-mara'
      },
      { text: 'If he asks again: the hold is released automatically.', ago: 20, by: 'ag-teo' },
    ],
    team: [
      { system: true, text: 'Mara Lindqvist took over the conversation', ago: 61 },
      { text: phrases.team[4], ago: 40, by: 'ag-teo' },
      { text: 'Thanks, I will tell him.', ago: 39, by: 'ag-mara' },
    ],
  });

  conversation({
    id: 'cv-1002',
    status: 'WAITING',
    lang: 'tr',
    unread: 1,
    started: 30,
    visitor: {
      id: 'vi-ayse',
      userName: 'Ayşe Demir',
      isOnline: true,
      country: 'Türkiye',
      city: 'İzmir',
      site: sites.shop,
    },
    thread: [
      { type: 'VISITOR', text: v[0].tr, ago: 30 },
      { type: 'VISITOR', text: 'Sipariş numaram 77120.', ago: 29 },
    ],
    // The assistant stores its draft as JSON text on some channels.
    metadata: JSON.stringify({
      ai: {
        draft: {
          status: 'DONE',
          text: 'Siparişiniz yarın kargoya verilecek; takip numarası e-posta ile gelecek.',
          forMessageId: 'cv-1002-m2',
          lowConfidence: true,
        },
      },
    }),
  });

  conversation({
    id: 'cv-1003',
    status: 'ACTIVE',
    lang: 'es',
    agent: 'ag-mara',
    started: 240,
    visitor: {
      id: 'vi-lucia',
      displayName: 'Lucía Fernández',
      isOnline: true,
      country: 'Spain',
      city: 'Madrid',
      site: sites.rent,
    },
    thread: [
      { type: 'VISITOR', text: v[10].es, ago: 240 },
      {
        type: 'AI',
        senderId: 'draftsmith',
        text: 'Sí, los kayaks se pueden alquilar de viernes a domingo. ¿Para cuántas personas?',
        ago: 239
      },
      {
        type: 'VISITOR',
        text: 'Para dos personas. ¿Es este modelo?',
        ago: 200,
        files: [files.mug, files.spinner]
      },
      { type: 'AGENT', text: a[4].es, ago: 150 },
      { type: 'VISITOR', text: v[9].es, ago: 148 },
    ],
    // Sent automatically by the assistant already, so not offered again.
    metadata: {
      ai: {
        draft: {
          status: 'DONE',
          text: 'Reserva confirmada.',
          forMessageId: 'cv-1003-m5',
          autoSentAt: at(147)
        }
      },
    },
  });

  conversation({
    id: 'cv-1004',
    status: 'ACTIVE',
    agent: 'ag-mara',
    unread: 1,
    started: 60 * 26,
    visitor: {
      id: 'vi-sam',
      userEmail: 'sam.okafor@example.com',
      isOnline: false,
      country: 'Nigeria',
      city: 'Lagos',
      site: sites.help,
    },
    thread: [
      {
        type: 'VISITOR',
        text: 'The app crashes at checkout. I attached the invoice and the logs.',
        ago: 60 * 26,
        files: [files.invoice, { fileId: files.logs, link: 'url' }]
      },
      {
        type: 'AGENT',
        text: a[3].en,
        ago: 60 * 25,
        files: [{ fileId: files.returnLabel, link: 'download' }]
      },
      { type: 'VISITOR', text: v[4].en, ago: 60 * 2 },
    ],
    metadata: null,
    notes: [{
      text: 'Crash is known: app 3.2.1 on Android 14. Fix ships next week.',
      ago: 60 * 24,
      by: 'ag-selin'
    }],
  });

  conversation({
    id: 'cv-1005',
    status: 'CLOSED',
    started: 60 * 50,
    visitor: { id: 'vi-anon1' },
    thread: [
      { type: 'VISITOR', text: v[5].en, ago: 60 * 50 },
      {
        type: 'AGENT',
        agent: 'ag-teo',
        text: 'Yes, we ship to Canada; delivery takes about ten days.',
        ago: 60 * 49
      },
      { type: 'SYSTEM', text: 'Conversation closed by Teo Alvarez', ago: 60 * 48 },
    ],
  });

  conversation({
    id: 'cv-1006',
    status: 'WAITING',
    unread: 3,
    started: 18,
    visitor: {
      id: 'vi-priya',
      displayName: '  ',
      userName: ' Priya Nair ',
      isOnline: true,
      country: 'United Kingdom',
      city: 'London',
      currentUrl: 'https://help.orvane.example/returns',
      site: sites.help,
    },
    thread: [
      { type: 'VISITOR', text: v[6].en, ago: 18 },
      {
        type: 'VISITOR',
        text: 'It is the Alpine 200 in size M, this logo is on the bag.',
        ago: 17,
        files: [files.badge]
      },
      { type: 'VISITOR', text: v[8].en, ago: 6 },
    ],
    // Still being written by the assistant.
    metadata: { ai: { draft: { status: 'PENDING', forMessageId: 'cv-1006-m3' } } },
  });

  conversation({
    id: 'cv-1007',
    status: 'ACTIVE',
    agent: 'ag-teo',
    started: 75,
    visitor: {
      id: 'vi-henrik',
      displayName: 'Henrik Olsen',
      isOnline: true,
      country: 'Norway',
      city: 'Oslo',
      site: sites.shop,
    },
    thread: [
      { type: 'VISITOR', text: v[3].en, ago: 75 },
      {
        type: 'AGENT',
        agent: 'ag-teo',
        text: 'Yes: 3000 mm hydrostatic head and taped seams.',
        ago: 70
      },
    ],
    // Answered by an agent after the draft, so it is no longer offered.
    metadata: {
      ai: { draft: { status: 'DONE', text: 'It is waterproof.', forMessageId: 'cv-1007-m1' } }
    },
    team: [
      { system: true, text: 'Teo Alvarez took over the conversation', ago: 72 },
      { text: 'Mara, do you know if the 2P has the new seams already?', ago: 71, by: 'ag-teo' },
      { text: 'Yes, since the spring batch.', ago: 71, by: 'ag-mara' },
    ],
  });

  conversation({
    id: 'cv-1008',
    status: 'ACTIVE',
    agent: 'ag-mara',
    started: 60 * 5,
    visitor: {
      id: 'vi-emma',
      displayName: 'Emma Rossi',
      userEmail: 'emma.rossi@example.com',
      isOnline: false,
      country: 'Italy',
      city: 'Turin',
      site: sites.rent,
    },
    thread: [
      {
        type: 'VISITOR',
        text:
            'Hello! We are planning a week in the Dolomites in July: two adults, one child of eight.\n\n' +
            'We need a tent for three, sleeping bags rated to about 5 °C and two pairs of poles. ' +
            'Can we pick everything up at the Bolzano store and return it in Cortina? ⛺🏔️',
        ago: 60 * 5,
      },
      {
        type: 'AGENT',
        text: 'That works: pick-up in Bolzano, drop-off in Cortina costs 15 EUR extra.',
        ago: 60 * 4
      },
      {
        type: 'ai',
        text: 'Suggested kit: Trail tent 3P, 3 × Down 5 sleeping bags, 2 × Carbon poles.',
        ago: 60 * 4 - 1
      },
    ],
  });

  conversation({
    id: 'cv-1009',
    status: 'CLOSED',
    lang: 'tr',
    started: 60 * 24 * 3,
    visitor: {
      id: 'vi-mert',
      userName: 'Mert Yılmaz',
      isOnline: false,
      country: 'Türkiye',
      city: 'Ankara',
      site: sites.shop
    },
    thread: [
      { type: 'VISITOR', text: v[4].tr, ago: 60 * 24 * 3 },
      { type: 'AGENT', agent: 'ag-selin', text: a[2].tr, ago: 60 * 24 * 3 - 5 },
      { type: 'VISITOR', text: v[9].tr, ago: 60 * 24 * 3 - 7 },
      { type: 'SYSTEM', text: 'Conversation closed by Selin Kaya', ago: 60 * 24 * 3 - 8 },
    ],
  });

  conversation({
    id: 'cv-1010',
    status: 'WAITING',
    lang: 'es',
    unread: 1,
    started: 9,
    visitor: { id: 'vi-anon2', isOnline: true, country: 'Mexico', city: 'Guadalajara', site: null },
    thread: [{ type: 'VISITOR', text: v[11].es, ago: 9 }],
  });

  // The rest of the inbox, generated.
  const names = [
    ['Noah Fischer', 'de', 'Germany', 'Hamburg'],
    ['Zeynep Aksoy', 'tr', 'Türkiye', 'İstanbul'],
    ['Carlos Ruiz', 'es', 'Spain', 'Sevilla'],
    ['Olivia Brown', 'en', 'United States', 'Denver'],
    ['Lena Hoffmann', 'de', 'Austria', 'Wien'],
    ['Emre Çelik', 'tr', 'Türkiye', 'Bursa'],
    ['Sofía Martínez', 'es', 'Argentina', 'Mendoza'],
    ['Liam Walsh', 'en', 'Ireland', 'Galway'],
    ['Felix Braun', 'de', 'Switzerland', 'Zürich'],
    ['Elif Şahin', 'tr', 'Türkiye', 'Antalya'],
    ['Mateo Gómez', 'es', 'Colombia', 'Medellín'],
    ['Grace Lee', 'en', 'Canada', 'Vancouver'],
    [null, 'en', 'Australia', 'Hobart'],
    ['Jana Novak', 'de', 'Germany', 'Dresden'],
    ['Can Öztürk', 'tr', 'Germany', 'Köln'],
    ['Valentina Cruz', 'es', 'Chile', 'Santiago'],
    ['Ethan Clarke', 'en', 'United Kingdom', 'Leeds'],
    ['Miriam Vogel', 'de', 'Germany', 'München'],
    ['Burak Arslan', 'tr', 'Türkiye', 'Eskişehir'],
    ['Lucas Herrera', 'es', 'Uruguay', 'Montevideo'],
    [null, 'de', 'Austria', 'Graz'],
    ['Chloe Martin', 'en', 'New Zealand', 'Wellington'],
    ['Tobias Keller', 'de', 'Switzerland', 'Basel'],
    ['Derya Koç', 'tr', 'Netherlands', 'Rotterdam'],
    ['Inés Navarro', 'es', 'Spain', 'Bilbao'],
    ['Maya Patel', 'en', 'United States', 'Austin'],
    ['Jonas Richter', 'de', 'Germany', 'Leipzig'],
    ['Selim Doğan', 'tr', 'Türkiye', 'Trabzon'],
    ['Camila Rojas', 'es', 'Peru', 'Cusco'],
    ['Owen Hughes', 'en', 'United Kingdom', 'Cardiff'],
  ];
  const statuses = ['ACTIVE', 'WAITING', 'CLOSED'];
  const agentsIds = ['ag-mara', 'ag-teo', 'ag-selin'];
  for (let i = 0; i < 30; i += 1) {
    const [name, lang, country, city] = names[i % names.length];
    const status = statuses[i % 3];
    const started = 60 * (6 + Math.floor(random() * 24 * 9));
    const visitor = {
      id: `vi-g${i}`,
      isOnline: status !== 'CLOSED' && random() < 0.5,
      country,
      city
    };
    if (name) {
      if (i % 4 === 0)
        visitor.userEmail = `${ascii(name).replace(' ', '.').toLowerCase()}@example.com`;
      else if (i % 4 === 1)
        visitor.userName = name;
      else
        visitor.displayName = name;
    }
    if (i % 5 !== 4) visitor.site = pick(Object.values(sites));
    const agent = status === 'WAITING' ? null : pick(agentsIds);
    const thread = [];
    let ago = started;
    const turns = 1 + Math.floor(random() * 5);
    for (let t = 0; t < turns; t += 1) {
      thread.push({ type: 'VISITOR', text: pick(v)[lang], ago });
      ago -= 1 + Math.floor(random() * 30);
      if (agent && t < turns - 1) {
        thread.push({ type: 'AGENT', agent, text: pick(a)[lang], ago });
        ago -= 1 + Math.floor(random() * 30);
      }
    }
    if (status === 'CLOSED')
      thread.push({ type: 'SYSTEM', text: `Conversation closed by ${agentName[agent]}`, ago });
    conversation({
      id: `cv-${2001 + i}`,
      status,
      lang,
      agent,
      started,
      unread: status === 'CLOSED' ? 0 : Math.floor(random() * 4),
      visitor,
      thread,
    });
  }

  return { tenant, accounts, conversations };
}

// An e-mail address needs ASCII letters.
function ascii(text) {
  return text.normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .replace(/ı/g, 'i')
      .replace(/[^A-Za-z .-]/g, '');
}

function visitorLabel(visitor) {
  if (!visitor) return undefined;
  for (const key of ['displayName', 'userName', 'userEmail']) {
    const value = typeof visitor[key] === 'string' ? visitor[key].trim() : '';
    if (value) return value;
  }
  return undefined;
}

module.exports = {
  build,
  tenant,
  accounts,
  visitorLabel
};
