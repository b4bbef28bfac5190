'use strict';
// The demo's life: every so often a visitor writes, the assistant drafts an answer, a colleague
// says something in the team chat, a visitor comes or goes, or a new conversation starts.

const phrases = require('./phrases');

const MAX_CONVERSATIONS = 60;

class DemoVisitor {
  // The assistant's draft follows the visitor's message after `draftDelayMs`.
  constructor(store, { everyMs, draftDelayMs = 4000 }) {
    this.store = store;
    this.everyMs = everyMs;
    this.draftDelayMs = draftDelayMs;
    this.tick = 0;
    this.timers = new Set();
  }

  start() {
    if (this.everyMs > 0) this.every = setInterval(() => this.step(), this.everyMs);
  }

  stop() {
    clearInterval(this.every);
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }

  later(ms, fn) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      try {
        fn();
      } catch (err) {
        if (!err.status) throw err;
      }
    }, ms);
    this.timers.add(timer);
  }

  step() {
    const store = this.store;
    this.tick += 1;
    const k = this.tick;
    const open = store.conversations.filter((c) => c.status !== 'CLOSED' && c.visitor);
    if (open.length === 0) return;
    const c = open[(k * 7) % open.length];
    try {
      if (k % 7 === 5 && store.conversations.length < MAX_CONVERSATIONS) {
        const lang = phrases.languages[k % phrases.languages.length];
        const text = phrases.visitor[k % phrases.visitor.length][lang];
        store.newConversation({
          visitor: { id: `vi-new${k}`, isOnline: true, country: 'Portugal', city: 'Porto' },
          content: text,
          lang
        });
        return;
      }
      if (k % 5 === 3 && c.visitor) {
        c.visitor.isOnline = !c.visitor.isOnline;
        store.touch(c, c.updatedAt);
      }
      store.addVisitorMessage(
          c.id, phrases.visitor[k % phrases.visitor.length][c.lang] || phrases.visitor[0].en);
      if (k % 3 === 1) {
        const answer = phrases.agent[k % phrases.agent.length][c.lang] || phrases.agent[0].en;
        this.later(
            this.draftDelayMs,
            () =>
                store.setDraft(c.id, answer, { lowConfidence: k % 2 === 0, asText: k % 6 === 4 }));
      }
      if (k % 4 === 2) {
        const colleague = store.account('ag-teo');
        store.addTeamMessage(colleague, c.id, phrases.team[k % phrases.team.length]);
      }
    } catch (err) {
      // A full thread or a conversation gone after a reset: try another one next time.
      if (!err.status) throw err;
    }
  }
}

module.exports = { DemoVisitor };
