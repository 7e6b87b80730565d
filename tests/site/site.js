// Test helper shared by every page of the stand-in site (both origins).
//
// It tells the test what the page saw by posting JSON reports to /report on the
// page's own origin: "page-start" (as soon as this script runs, i.e. after any
// document-start script of the client), "page-ready" (DOMContentLoaded) and
// "page-load" (load), each with a snapshot; "click" for every click that reaches
// the document in the bubble phase; "console" for console output; "page-error".
// Top-level pages also long-poll /poll for script bodies queued by the test
// (POST /command) and answer each with an "eval-result" report.
//
// Globals used later are captured now, so a probe that patches them does not
// break the reporting.
(function () {
  'use strict';
  if (window.playnook) return;

  const fetchFn = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;
  const pageId = Math.random().toString(36).slice(2, 10);
  const isTop = window.top === window;

  function report(kind, data) {
    let body;
    try {
      body = stringify({ kind: kind, page: pageId, href: location.href, top: isTop,
                         t: Math.round(performance.now()), data: data === undefined ? null : data });
    } catch (e) {
      body = stringify({ kind: kind, page: pageId, href: location.href, top: isTop, data: String(data) });
    }
    return fetchFn('/report', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                body: body, keepalive: true }).catch(function () {});
  }

  function text(el) { return el ? el.textContent : null; }

  function snapshot() {
    const overlays = document.querySelectorAll('#playnook-loading-overlay');
    const overlay = overlays[0];
    let handoff;
    try { handoff = sessionStorage.getItem('playnook_oauth_handing_off'); } catch (e) { handoff = 'unavailable'; }
    const active = document.activeElement;
    const field = function (id) { const el = document.getElementById(id); return el ? el.value : null; };
    return {
      path: location.pathname,
      readyState: document.readyState,
      bridge: window.__playnookBridgeLoaded === true,
      rootClasses: Array.from(document.documentElement.classList),
      isKestrel: typeof window.isKestrel === 'boolean' ? window.isKestrel : typeof window.isKestrel,
      hostApi: typeof window.__KESTREL__,
      internals: typeof window.__KESTREL_INTERNALS__,
      overlay: overlay ? { title: text(overlay.querySelector('.title')),
                           sub: text(overlay.querySelector('.sub')),
                           count: overlays.length } : null,
      overlayStyle: !!document.getElementById('playnook-loading-overlay-style'),
      handoff: handoff,
      cookie: document.cookie,
      active: active ? (active.id || active.tagName) : null,
      fields: { a: field('field-a'), b: field('field-b') },
      viewport: { w: window.innerWidth, h: window.innerHeight, dpr: window.devicePixelRatio },
      focused: document.hasFocus(),
      visibility: document.visibilityState,
    };
  }

  // Viewport rectangles (CSS pixels) of every element with an id, for clicking from outside.
  function layout() {
    const out = {};
    const els = document.querySelectorAll('body [id]');
    for (let i = 0; i < els.length && i < 200; i++) {
      const r = els[i].getBoundingClientRect();
      out[els[i].id] = { x: Math.round(r.left), y: Math.round(r.top),
                         w: Math.round(r.width), h: Math.round(r.height) };
    }
    return out;
  }

  function describe(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    try { return stringify(value); } catch (e) { return String(value); }
  }

  ['log', 'info', 'warn', 'error'].forEach(function (level) {
    const original = console[level];
    console[level] = function () {
      const args = Array.prototype.slice.call(arguments);
      report('console', { level: level, args: args.map(describe) });
      return original.apply(console, args);
    };
  });

  window.addEventListener('error', function (e) { report('page-error', { message: String(e.message) }); });
  window.addEventListener('unhandledrejection', function (e) { report('page-error', { rejection: describe(e.reason) }); });

  document.addEventListener('click', function (e) {
    const target = e.target;
    const link = target && target.closest ? target.closest('a') : null;
    report('click', {
      target: target && target.id ? target.id : (target && target.tagName) || null,
      link: link ? link.id || null : null,
      href: link ? link.getAttribute('href') : null,
      defaultPrevented: e.defaultPrevented,
      trusted: e.isTrusted,
    });
  });
  window.addEventListener('resize', function () { report('resize', { snapshot: snapshot(), layout: layout() }); });

  async function run(cmd) {
    let result;
    try {
      const value = await new AsyncFunction(cmd.code)();
      result = { id: cmd.id, ok: true, value: value === undefined ? null : value };
      stringify(result);
    } catch (e) {
      result = { id: cmd.id, ok: false, error: describe(e) };
    }
    try { stringify(result); } catch (e) { result = { id: cmd.id, ok: true, value: describe(result.value) }; }
    report('eval-result', result);
  }

  async function poll() {
    for (;;) {
      try {
        const response = await fetchFn('/poll?page=' + pageId, { cache: 'no-store' });
        if (response.status === 200) run(await response.json());
        else if (response.status !== 204) await new Promise(function (r) { setTimeout(r, 500); });
      } catch (e) {
        await new Promise(function (r) { setTimeout(r, 500); });
      }
    }
  }

  window.playnook = Object.freeze({ pageId: pageId, report: report, snapshot: snapshot, layout: layout });

  report('page-start', snapshot());
  document.addEventListener('DOMContentLoaded', function () {
    report('page-ready', { snapshot: snapshot(), layout: layout() });
  });
  window.addEventListener('load', function () {
    report('page-load', { snapshot: snapshot(), layout: layout() });
    if (isTop) poll();
  });
})();
