'use strict';
// The records that the desktop program reads from each answer, field by field with the kind of
// each field (required, optional, defaulted, lenient list), and a strict checker: anything the
// program would refuse or silently drop is reported as a problem.

const text = {
  type: 'text'
};
const u32 = {
  type: 'uint',
  max: 4294967295
};
const u64 = {
  type: 'uint',
  max: Number.MAX_SAFE_INTEGER
};
const flag = {
  type: 'bool'
};
const any = {
  type: 'any'
};

const req = (t) => ({ kind: 'required', t });
const opt = (t) => ({ kind: 'optional', t });
const def = (t) => ({ kind: 'defaulted', t });
const list = (t) => ({ kind: 'list', t });
const record = (fields) => ({ type: 'record', fields });

const User = record({
  id: req(text),
  name: opt(text),
  email: opt(text),
  role: opt(text),
  tenantId: opt(text),
  status: opt(text)
});
const Tenant = record({ id: req(text) });
const LoginData = record({ token: opt(text), user: req(User), tenant: opt(Tenant) });
const MeData = record({ user: req(User), tenant: opt(Tenant) });

const Site = record({ name: opt(text) });
const Visitor = record({
  id: opt(text),
  displayName: opt(text),
  userName: opt(text),
  userEmail: opt(text),
  isOnline: def(flag),
  country: opt(text),
  city: opt(text),
  currentUrl: opt(text),
  site: opt(Site),
});
const AgentRef = record({ id: opt(text), name: opt(text) });
const LastMessage = record({ content: def(text), createdAt: opt(text), senderType: opt(text) });
const ConversationSummary = record({
  id: req(text),
  status: def(text),
  updatedAt: opt(text),
  visitor: opt(Visitor),
  assignedAgent: opt(AgentRef),
  lastMessage: opt(LastMessage),
  unreadCount: def(u32),
});
const Counts = record({ total: def(u32), active: def(u32), waiting: def(u32), closed: def(u32) });
const ConversationsPage = record({ conversations: list(ConversationSummary), counts: def(Counts) });

const Person = record({ id: opt(text), name: opt(text), email: opt(text) });
const Attachment = record({
  id: req(text),
  filename: opt(text),
  originalName: opt(text),
  mimeType: opt(text),
  size: opt(u64),
  url: opt(text),
  downloadUrl: opt(text),
});
const MessageSender = record({ name: opt(text) });
const Message = record({
  id: req(text),
  content: def(text),
  senderType: def(text),
  senderId: opt(text),
  createdAt: opt(text),
  sender: opt(MessageSender),
  attachments: list(Attachment),
});
const Note =
    record({ id: req(text), content: def(text), createdAt: opt(text), agent: opt(Person) });
const ConversationDetail = record({
  id: req(text),
  status: def(text),
  visitor: opt(Visitor),
  assignedAgent: opt(AgentRef),
  messages: list(Message),
  metadata: opt(any),
  internalNotes: list(Note),
});
const DetailData = record({ conversation: opt(ConversationDetail) });
const CollabMessage = record({
  id: req(text),
  content: def(text),
  messageType: opt(text),
  createdAt: opt(text),
  sender: opt(Person)
});
const CollabData = record({ messages: list(CollabMessage) });
const TranslationData = record({ translatedText: req(text) });
const SentData = record({ message: req(Message) });

function checkType(t, value, where, problems) {
  switch (t.type) {
    case 'text':
      if (typeof value !== 'string') problems.push(`${where}: not a string`);
      return;
    case 'bool':
      if (typeof value !== 'boolean') problems.push(`${where}: not true or false`);
      return;
    case 'uint':
      if (!Number.isInteger(value) || value < 0 || value > t.max)
        problems.push(`${where}: not an unsigned integer in range`);
      return;
    case 'any': return;
    case 'record':
      if (value === null || typeof value !== 'object' || Array.isArray(value)) {
        problems.push(`${where}: not an object`);
        return;
      }
      for (const [key, field] of Object.entries(t.fields)) {
        const at = `${where}.${key}`;
        const present = Object.prototype.hasOwnProperty.call(value, key);
        const v = value[key];
        if (field.kind === 'required') {
          if (!present || v === null)
            problems.push(`${at}: required`);
          else
            checkType(field.t, v, at, problems);
        } else if (field.kind === 'optional') {
          if (present && v !== null) checkType(field.t, v, at, problems);
        } else if (field.kind === 'defaulted') {
          if (present) {
            if (v === null)
              problems.push(`${at}: null where a default is read`);
            else
              checkType(field.t, v, at, problems);
          }
        } else if (present && v !== null) {
          // A lenient list drops elements the program cannot read; the service must send none.
          if (!Array.isArray(v))
            problems.push(`${at}: not a list`);
          else
            v.forEach((e, i) => checkType(field.t, e, `${at}[${i}]`, problems));
        }
      }
      return;
    default: throw new Error(`unknown type ${t.type}`);
  }
}

// Problems of one answer body read as the envelope around `payload`; empty when all is well.
function envelopeProblems(body, payload) {
  const problems = [];
  if (body === null || typeof body !== 'object') return ['body: not a JSON object'];
  if (body.success !== true) problems.push('success: not true');
  if (body.data === undefined || body.data === null)
    problems.push('data: absent or null');
  else if (payload)
    checkType(payload, body.data, 'data', problems);
  return problems;
}

const rfc3339 = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$/;

module.exports = {
  envelopeProblems,
  checkType,
  rfc3339,
  records : {
    LoginData,
    MeData,
    ConversationsPage,
    DetailData,
    CollabData,
    TranslationData,
    SentData,
    Message,
    Attachment,
  },
};
