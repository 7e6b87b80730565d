"use strict";
const { before, describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { makePage, runScript, read, tick, click } = require("./helpers");

const BRIDGE = read("bridge.js");
const SITE = "https://playnook.example";
const OVERLAY_ID = "playnook-loading-overlay";
const HANDOFF_KEY = "playnook_oauth_handing_off";

// A page with the bridge and a stand-in global host API that records shell.open calls.
async function bridgePage({ url = `${SITE}/arcade`, html, shellOpen, internalsInvoke, storage = {}, timers, refuseStorage } = {}) {
  const page = makePage({ url, html });
  const { window } = page;
  if (refuseStorage) {
    // As the engine does for an origin it keeps no storage for.
    Object.defineProperty(window, "sessionStorage", {
      configurable: true,
      get() { throw new window.DOMException("The operation is insecure.", "SecurityError"); },
    });
  }
  page.opened = [];
  page.invoked = [];
  if (shellOpen !== null) {
    window.__KESTREL__ = {
      shell: {
        open: shellOpen || (async (u) => { page.opened.push(u); }),
      },
    };
  }
  if (internalsInvoke) {
    window.__KESTREL_INTERNALS__ = { invoke: internalsInvoke };
  }
  for (const [k, v] of Object.entries(storage)) window.sessionStorage.setItem(k, v);
  if (timers) {
    page.timers = [];
    window.setTimeout = (fn, ms) => { page.timers.push({ fn, ms }); return page.timers.length; };
  }
  runScript(page.dom, "bridge.js", BRIDGE);
  await tick(); // jsdom starts "loading"; let DOMContentLoaded pass
  return page;
}

function overlayTexts(document) {
  const overlay = document.getElementById(OVERLAY_ID);
  if (!overlay) return null;
  return {
    title: overlay.querySelector(".card > .title").textContent,
    sub: overlay.querySelector(".card > .sub").textContent,
    icon: overlay.querySelector(".card > .badge > svg").outerHTML,
  };
}

describe("start-up", () => {
  it("marks the root element and sets the load guard", async () => {
    const { window, document } = await bridgePage();
    assert.equal(window.__playnookBridgeLoaded, true);
    assert.ok(document.documentElement.classList.contains("is-kestrel"));
    assert.ok(document.documentElement.classList.contains("is-desktop"));
  });

  it("does nothing a second time in the same document", async () => {
    const page = await bridgePage({ html: '<a id="x" href="https://example.org/">x</a>' });
    runScript(page.dom, "bridge-again.js", BRIDGE);
    click(page.window, page.document.getElementById("x"));
    await tick();
    assert.deepEqual(page.opened, ["https://example.org/"]);
  });
});

describe("context menu", () => {
  const INPUT_TYPES = [
    "text", "password", "email", "number", "search", "url", "tel", "date", "color", "range",
    "file", "checkbox", "radio", "button", "submit", "reset", "image", "hidden",
  ];
  const html = `
    ${INPUT_TYPES.map((t) => `<input type="${t}" id="input-${t}">`).join("")}
    <textarea id="textarea"></textarea>
    <div contenteditable id="editable"><p id="editable-child">a <b id="editable-deep">b</b></p></div>
    <div contenteditable="false" id="not-editable">x</div>
    <div id="plain">plain</div>
    <a id="link" href="https://example.org/">link</a>
    <img id="image" alt="">
    <select id="select"><option>1</option></select>`;
  const NATIVE = [
    ...INPUT_TYPES.map((t) => `input-${t}`), "textarea", "editable", "editable-child", "editable-deep",
  ];
  const SUPPRESSED = ["not-editable", "plain", "link", "image", "select"];

  let window;
  let document;
  before(async () => ({ window, document } = await bridgePage({ html })));
  const menuCancelled = (id) => {
    const event = new window.MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById(id).dispatchEvent(event);
    return event.defaultPrevented;
  };

  for (const id of NATIVE) {
    it(`keeps the native menu on ${id}`, () => assert.equal(menuCancelled(id), false));
  }
  for (const id of SUPPRESSED) {
    it(`suppresses the native menu on ${id}`, () => assert.equal(menuCancelled(id), true));
  }

  it("lets the page's own context-menu handlers run", () => {
    let seen = 0;
    document.getElementById("plain").addEventListener("contextmenu", () => seen++);
    assert.equal(menuCancelled("plain"), true);
    assert.equal(seen, 1);
  });
});

describe("link routing", () => {
  // [href, URL handed to shell.open or null]
  const CASES = [
    ["https://example.org/page?q=1", "https://example.org/page?q=1"],
    ["//example.org/x", "https://example.org/x"],
    ["/profile", null],
    ["profile", null],
    [`${SITE}/games`, null],
    ["http://playnook.example/games", "http://playnook.example/games"],
    ["https://discord.com/oauth2/authorize", null],
    ["https://discordapp.com/x", null],
    ["https://accounts.google.com/o/oauth2", null],
    ["https://oauth2.googleapis.com/token", null],
    ["https://github.com/login", null],
    ["https://appleid.apple.com/auth", null],
    ["https://canary.discord.com/x", null],
    ["https://gist.github.com/x", null],
    ["https://DISCORD.COM/x", null],
    ["https://discord.com:443/x", null],
    ["https://discord.com:8443/x", "https://discord.com:8443/x"],
    ["https://notdiscord.com/", "https://notdiscord.com/"],
    ["https://discord.com.example.net/", "https://discord.com.example.net/"],
    ["https://github.community/", "https://github.community/"],
    ["#top", null],
    ["javascript:void(0)", null],
    ["mailto:someone@example.org", null],
    ["tel:5551234", null],
    ["JAVASCRIPT:void(0)", "javascript:void(0)"],
    ["Mailto:someone@example.org", "mailto:someone@example.org"],
    ["TEL:5551234", "tel:5551234"],
    [" #top", null],
    [" https://example.org/", "https://example.org/"],
    ["", null],
    ["https://[bad", null],
    ["http://", null],
  ];

  for (const [href, expected] of CASES) {
    it(`${JSON.stringify(href)} → ${expected === null ? "stays" : "opens externally"}`, async () => {
      const page = await bridgePage({ html: `<a id="l" href="${href}"><span id="inner">go</span></a>` });
      const event = click(page.window, page.document.getElementById("inner"));
      await tick();
      assert.deepEqual(page.opened, expected === null ? [] : [expected]);
      assert.equal(event.defaultPrevented, expected !== null);
    });
  }

  it("ignores anchors without href and non-link targets", async () => {
    const page = await bridgePage({ html: '<a id="n">x</a><div id="d">y</div>' });
    click(page.window, page.document.getElementById("n"));
    click(page.window, page.document.getElementById("d"));
    await tick();
    assert.deepEqual(page.opened, []);
  });

  it("lets the page's click handlers still run", async () => {
    const page = await bridgePage({ html: '<a id="l" href="https://example.org/">x</a>' });
    let seen = 0;
    page.document.getElementById("l").addEventListener("click", () => seen++);
    click(page.window, page.document.getElementById("l"));
    assert.equal(seen, 1);
  });

  it("never takes an opaque origin for the page's own", async () => {
    // On a page whose origin is opaque ("null"), a link whose origin is opaque too is foreign.
    for (const [href, expected] of [
      ["Mailto:someone@example.org", "mailto:someone@example.org"],
      ["data:text/plain,hi", "data:text/plain,hi"],
    ]) {
      const page = await bridgePage({ url: "about:blank", html: `<a id="l" href="${href}">x</a>` });
      const event = click(page.window, page.document.getElementById("l"));
      await tick();
      assert.deepEqual(page.opened, [expected], href);
      assert.equal(event.defaultPrevented, true, href);
    }
  });

  // The router looks at the link's address only. Run against the bridge alone: the shell's
  // own link script would open some of these links itself and hide a fault of the bridge.
  // [what, extra anchor attributes, click event init, cancelled by an earlier listener]
  const IGNORED = [
    ['target="_blank"', 'target="_blank"', {}, false],
    ['target="_self"', 'target="_self"', {}, false],
    ["a download attribute", 'download="file.zip"', {}, false],
    ["Control held", "", { ctrlKey: true }, false],
    ["Shift held", "", { shiftKey: true }, false],
    ["Alt held", "", { altKey: true }, false],
    ["Super held", "", { metaKey: true }, false],
    ["the middle button", "", { button: 1 }, false],
    ["the right button", "", { button: 2 }, false],
    ["an earlier cancellation", "", {}, true],
  ];
  for (const [what, attributes, init, cancelledBefore] of IGNORED) {
    it(`routes a foreign link whatever ${what}`, async () => {
      const page = await bridgePage({ html: `<a id="l" href="https://example.org/doc" ${attributes}>x</a>` });
      if (cancelledBefore) page.window.addEventListener("click", (e) => e.preventDefault(), true);
      const event = click(page.window, page.document.getElementById("l"), init);
      await tick();
      assert.deepEqual(page.opened, ["https://example.org/doc"]);
      assert.equal(event.defaultPrevented, true);
    });
  }

  describe("open-external branches", () => {
    const html = '<a id="l" href="https://example.org/">x</a>';

    it("falls back to the internal invoke when there is no global API", async () => {
      const calls = [];
      const page = await bridgePage({ html, shellOpen: null, internalsInvoke: async (...a) => { calls.push(a); } });
      click(page.window, page.document.getElementById("l"));
      await tick();
      assert.deepEqual(JSON.parse(JSON.stringify(calls)), [["plugin:shell|open", { path: "https://example.org/" }]]);
      assert.deepEqual(page.warnings, []);
    });

    it("warns and does not fall through when shell.open rejects", async () => {
      const calls = [];
      const page = await bridgePage({
        html,
        shellOpen: async () => { throw "Command plugin:shell|open not allowed by ACL"; },
        internalsInvoke: async (...a) => { calls.push(a); },
      });
      click(page.window, page.document.getElementById("l"));
      await tick();
      assert.deepEqual(calls, []);
      assert.deepEqual(page.warnings, [
        ["[playnook-bridge] openExternal failed:", "Command plugin:shell|open not allowed by ACL"],
      ]);
    });

    it("warns when invoke throws synchronously", async () => {
      const page = await bridgePage({ html, shellOpen: null, internalsInvoke: () => { throw new Error("boom"); } });
      click(page.window, page.document.getElementById("l"));
      await tick();
      assert.equal(page.warnings.length, 1);
      assert.equal(page.warnings[0][0], "[playnook-bridge] openExternal failed:");
    });

    it("cancels the click silently when neither host object exists", async () => {
      const page = await bridgePage({ html, shellOpen: null });
      const event = click(page.window, page.document.getElementById("l"));
      await tick();
      assert.equal(event.defaultPrevented, true);
      assert.deepEqual(page.warnings, []);
    });
  });
});

describe("sign-in overlay", () => {
  it("builds the overlay and its styles for a callback page", async () => {
    const { document, window } = await bridgePage({ url: `${SITE}/api/auth/callback?code=1`, timers: true });
    const overlay = document.getElementById(OVERLAY_ID);
    assert.equal(overlay.parentNode, document.body);
    assert.equal(overlay.tagName, "DIV");
    const card = overlay.children[0];
    assert.equal(overlay.children.length, 1);
    assert.equal(card.className, "card");
    assert.deepEqual([...card.children].map((c) => c.className), ["badge", "title", "sub", "bar"]);
    assert.equal(card.querySelector(".bar").childNodes.length, 0);
    assert.deepEqual(overlayTexts(document), {
      title: "Finishing sign-in",
      sub: "Setting up your session and taking you to the Arcade.",
      icon: '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="3" ' +
        'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
        '<polyline points="20 6 9 17 4 12"></polyline></svg>',
    });
    assert.equal(window.sessionStorage.getItem(HANDOFF_KEY), "1");
    const style = document.getElementById(`${OVERLAY_ID}-style`);
    assert.equal(style.parentNode, document.head);
  });

  it("writes every style rule and key frame as specified", async () => {
    const { document } = await bridgePage({ url: `${SITE}/.netlify/functions/auth-callback`, timers: true });
    const css = document.getElementById(`${OVERLAY_ID}-style`).textContent;
    const O = `#${OVERLAY_ID}`;
    const EXPECTED = {
      [O]: 'position:fixed;inset:0;z-index:2147483647;background:rgba(13,0,21,0.94);backdrop-filter:blur(10px);-webkit-backdrop-filter:blur(10px);display:flex;align-items:center;justify-content:center;font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,sans-serif;color:#fff;text-align:center;animation:playnook-fade .18s ease both',
      [`${O} .card`]: "max-width:360px;padding:32px 28px",
      [`${O} .badge`]: "width:64px;height:64px;margin:0 auto 20px;border-radius:18px;background:linear-gradient(135deg,#1a0030,#0d0015);border:1px solid rgba(217,70,239,0.4);box-shadow:0 16px 36px rgba(217,70,239,0.32),0 0 0 1px rgba(255,255,255,0.04) inset;display:flex;align-items:center;justify-content:center;animation:playnook-pulse 2.4s ease-in-out infinite",
      [`${O} .badge svg`]: "width:34px;height:34px;color:#fff",
      [`${O} .title`]: "font-size:19px;font-weight:700;margin-bottom:6px;letter-spacing:-.3px",
      [`${O} .sub`]: "font-size:13px;color:rgba(255,255,255,0.55);margin-bottom:24px;line-height:1.55",
      [`${O} .bar`]: "position:relative;width:240px;height:4px;margin:0 auto;background:rgba(217,70,239,0.14);border-radius:999px;overflow:hidden",
      [`${O} .bar::before`]: 'content:"";position:absolute;top:0;height:100%;width:40%;background:linear-gradient(90deg,transparent,#e879f9 30%,#d946ef 70%,transparent);animation:playnook-bar 1.2s infinite cubic-bezier(.4,0,.2,1)',
      [`${O}.instant`]: "animation:none",
      [`${O} .late`]: "font-size:13px;color:rgba(255,255,255,0.8);margin-top:22px;animation:playnook-fade .18s ease both",
      [`${O} .actions`]: "display:flex;gap:10px;justify-content:center;margin-top:14px;animation:playnook-fade .18s ease both",
      [`${O} .actions button`]: "font:inherit;font-size:13px;font-weight:600;line-height:1.2;padding:9px 16px;margin:0;border-radius:10px;border:1px solid rgba(217,70,239,0.45);background:rgba(217,70,239,0.14);color:#fff;cursor:pointer",
      [`${O} .actions button.back`]: "background:linear-gradient(135deg,#d946ef,#a21caf);border-color:transparent",
      [`${O} .actions button:hover`]: "filter:brightness(1.15)",
      [`${O} .actions button:focus-visible`]: "outline:2px solid #e879f9;outline-offset:2px",
      "@keyframes playnook-fade": "from{opacity:0}to{opacity:1}",
      "@keyframes playnook-pulse": "0%,100%{transform:scale(1)}50%{transform:scale(1.04)}",
      "@keyframes playnook-bar": "0%{left:-40%}100%{left:100%}",
    };
    const rules = {};
    for (const line of css.split("\n")) {
      const open = line.indexOf("{");
      rules[line.slice(0, open)] = line.slice(open + 1, -1);
    }
    assert.deepEqual(rules, EXPECTED);
  });

  it("draws the Discord mark as one filled path in a 24 by 24 box", async () => {
    const page = await bridgePage({ url: `${SITE}/login`, html: '<a id="d" href="/api/auth/discord">Discord</a>', timers: true });
    click(page.window, page.document.getElementById("d"));
    const svg = page.document.querySelector(`#${OVERLAY_ID} .badge svg`);
    assert.equal(svg.getAttribute("viewBox"), "0 0 24 24");
    assert.equal(svg.getAttribute("fill"), "currentColor");
    assert.equal(svg.getAttribute("aria-hidden"), "true");
    assert.deepEqual([...svg.children].map((c) => c.tagName), ["path"]);
    const numbers = svg.children[0].getAttribute("d").match(/-?\d+(\.\d+)?/g).map(Number);
    assert.ok(numbers.every((n) => n >= 0 && n <= 24));
  });

  it("binds the Discord link: overlay without fade, no bubbling, navigation after two frames", async () => {
    const page = await bridgePage({
      url: `${SITE}/login`,
      html: '<div id="wrap"><a id="d" href="/api/auth/discord">Discord</a></div>',
      timers: true,
    });
    const frames = [];
    page.window.requestAnimationFrame = (fn) => frames.push(fn);
    let bubbled = 0;
    page.document.getElementById("wrap").addEventListener("click", () => bubbled++);
    const link = page.document.getElementById("d");
    assert.equal(link.dataset.kestrelOverlayBound, "1");
    const event = click(page.window, link);
    assert.equal(event.defaultPrevented, true);
    assert.equal(bubbled, 0);
    assert.deepEqual(page.opened, []);
    assert.deepEqual(overlayTexts(page.document), {
      title: "Connecting to Discord",
      sub: "Loading the Discord sign-in page. This usually takes a couple of seconds.",
      icon: overlayTexts(page.document).icon,
    });
    // Painted at full strength at once: the engine stops painting this page once it navigates.
    assert.equal(page.document.getElementById(OVERLAY_ID).className, "instant");
    assert.deepEqual(page.timers.map((t) => t.ms), [8000, 250], "the way out, and the limit of the wait for frames");
    const navigations = () => page.jsdomErrors.filter((e) => /navigation/.test(e.message)).length;
    frames.shift()();
    assert.equal(navigations(), 0, "not before the overlay's frame was drawn");
    frames.shift()();
    assert.equal(navigations(), 1, "after the second frame");
    page.timers[1].fn();
    assert.equal(navigations(), 1, "the limit does not navigate a second time");
    // A second click replaces the overlay; the document still holds one.
    click(page.window, link);
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}`).length, 1);
    assert.equal(frames.length, 1);
    page.timers[3].fn();
    assert.equal(navigations(), 2, "without frames the limit sends the window on");
  });

  it("binds links added later exactly once and leaves other forms alone", async () => {
    const page = await bridgePage({ url: `${SITE}/login`, timers: true });
    const { document } = page;
    document.body.insertAdjacentHTML("beforeend",
      '<a id="late" href="/api/auth/discord">a</a>' +
      `<a id="abs" href="${SITE}/api/auth/discord">b</a>` +
      '<a id="query" href="/api/auth/discord?x=1">c</a>');
    await tick();
    document.body.appendChild(document.createElement("p"));
    await tick();
    const late = document.getElementById("late");
    assert.equal(late.dataset.kestrelOverlayBound, "1");
    assert.equal(document.getElementById("abs").dataset.kestrelOverlayBound, undefined);
    assert.equal(document.getElementById("query").dataset.kestrelOverlayBound, undefined);
    click(page.window, late);
    assert.equal(page.timers.filter((t) => t.ms === 250).length, 1, "one listener only");
  });

  it("still connects to Discord when session storage is refused", async () => {
    const page = await bridgePage({
      url: `${SITE}/api/auth/callback`,
      html: '<a id="d" href="/api/auth/discord">Discord</a>',
      timers: true,
      refuseStorage: true,
    });
    assert.equal(page.document.getElementById(OVERLAY_ID), null, "no hand-off overlay without storage");
    const event = click(page.window, page.document.getElementById("d"));
    assert.equal(event.defaultPrevented, true);
    assert.equal(overlayTexts(page.document).title, "Connecting to Discord");
    assert.deepEqual(page.timers.map((t) => t.ms), [8000, 250]);
  });

  it("handles a copy of a bound link, marker and all", async () => {
    const page = await bridgePage({ url: `${SITE}/login`, html: '<a id="d" href="/api/auth/discord">Discord</a>', timers: true });
    const { document } = page;
    const copy = document.getElementById("d").cloneNode(true);
    copy.id = "copy";
    assert.equal(copy.dataset.kestrelOverlayBound, "1");
    document.body.appendChild(copy);
    document.body.insertAdjacentHTML("beforeend", '<a id="marked" data-kestrel-overlay-bound="1" href="/api/auth/discord">m</a>');
    await tick();
    for (const id of ["copy", "marked"]) {
      const event = click(page.window, document.getElementById(id));
      assert.equal(event.defaultPrevented, true, id);
      assert.equal(overlayTexts(document).title, "Connecting to Discord", id);
    }
    assert.equal(page.timers.filter((t) => t.ms === 250).length, 2, "one listener each");
  });

  it("styles the overlay in a document that has lost its head", async () => {
    const page = await bridgePage({ url: `${SITE}/login`, html: '<a id="d" href="/api/auth/discord">Discord</a>', timers: true });
    const { document } = page;
    document.head.remove();
    click(page.window, document.getElementById("d"));
    await tick();
    assert.ok(document.getElementById(OVERLAY_ID));
    const style = document.getElementById(`${OVERLAY_ID}-style`);
    assert.ok(style, "the overlay's style element");
    assert.ok(document.documentElement.contains(style));
    assert.match(style.textContent, /#playnook-loading-overlay\{position:fixed/);
  });

  it("re-shows the hand-off and clears the flag after 1,500 ms without hiding", async () => {
    const page = await bridgePage({ url: `${SITE}/profile`, storage: { [HANDOFF_KEY]: "1" }, timers: true });
    assert.equal(overlayTexts(page.document).title, "Finishing sign-in");
    assert.equal(overlayTexts(page.document).sub, "Signing you into Playnook Arcade.");
    assert.deepEqual(page.timers.map((t) => t.ms), [8000, 1500]);
    page.timers[1].fn();
    assert.equal(page.window.sessionStorage.getItem(HANDOFF_KEY), null);
    assert.ok(page.document.getElementById(OVERLAY_ID));
  });

  it("treats only the exact value \"1\" as the hand-off flag", async () => {
    const page = await bridgePage({ url: `${SITE}/profile`, storage: { [HANDOFF_KEY]: "true" }, timers: true });
    assert.equal(page.document.getElementById(OVERLAY_ID), null);
  });

  // [path, flag before, overlay title after start-up or null, flag after]
  const LANDING_CASES = [
    ["/arcade", "1", null, null],
    ["/arcade/room/3", "1", null, null],
    ["/arcade?tab=2", "1", null, null],
    ["/arcades", "1", "Finishing sign-in", "1"],
    ["/api/auth/callback", "1", "Finishing sign-in", "1"],
    ["/arcade/api/auth/callback", null, null, "1"],
  ];
  for (const [pathname, before, title, after] of LANDING_CASES) {
    it(`start-up on ${pathname} with flag ${before}`, async () => {
      const storage = before ? { [HANDOFF_KEY]: before } : {};
      const page = await bridgePage({ url: `${SITE}${pathname}`, storage, timers: true });
      const texts = overlayTexts(page.document);
      assert.equal(texts ? texts.title : null, title);
      assert.equal(page.window.sessionStorage.getItem(HANDOFF_KEY), after);
    });
  }
});

describe("the overlay's way out", () => {
  function wayOut(document) {
    const overlay = document.getElementById(OVERLAY_ID);
    const late = overlay && overlay.querySelector(".card > .late");
    return late ? { late: late.textContent,
                    buttons: [...overlay.querySelectorAll(".card > .actions > button")].map((b) => b.textContent) } : null;
  }
  const OFFERED = { late: "This is taking longer than usual.", buttons: ["Back to the Arcade", "Show the page"] };
  const runWayOut = (page) => page.timers.filter((t) => t.ms === 8000).forEach((t) => t.fn());

  // [page, storage, click the sign-in link]: every occasion of the overlay.
  const OCCASIONS = [
    ["/api/auth/callback?error=access_denied", {}, false],
    ["/profile", { [HANDOFF_KEY]: "1" }, false],
    ["/login", {}, true],
  ];
  for (const [pathname, storage, signIn] of OCCASIONS) {
    it(`offers a way back 8 s after the overlay of ${pathname}${signIn ? " (sign-in click)" : ""}`, async () => {
      const page = await bridgePage({ url: `${SITE}${pathname}`, storage, timers: true,
                                      html: '<a id="d" href="/api/auth/discord">Discord</a>' });
      if (signIn) click(page.window, page.document.getElementById("d"));
      assert.equal(wayOut(page.document), null, "not at first");
      runWayOut(page);
      assert.deepEqual(wayOut(page.document), OFFERED);
      assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID} .actions`).length, 1);
      click(page.window, page.document.querySelector(`#${OVERLAY_ID} button.show`));
      assert.equal(page.document.getElementById(OVERLAY_ID), null, "Show the page");
      assert.equal(page.window.sessionStorage.getItem(HANDOFF_KEY), null, "the next page is not covered again");
    });
  }

  it("goes back to the arcade from the button", async () => {
    const page = await bridgePage({ url: `${SITE}/api/auth/callback`, timers: true });
    runWayOut(page);
    const navigations = () => page.jsdomErrors.filter((e) => /navigation/.test(e.message)).length;
    assert.equal(navigations(), 0);
    const event = click(page.window, page.document.querySelector(`#${OVERLAY_ID} button.back`));
    assert.equal(event.defaultPrevented, true);
    assert.equal(navigations(), 1, "the window is sent to /arcade");
  });

  it("takes Escape as Show the page, only while an overlay is up", async () => {
    const page = await bridgePage({ url: `${SITE}/api/auth/callback`, timers: true });
    const key = (name) => {
      const event = new page.window.KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true });
      page.document.body.dispatchEvent(event);
      return event;
    };
    assert.equal(key("a").defaultPrevented, false);
    assert.ok(page.document.getElementById(OVERLAY_ID));
    assert.equal(key("Escape").defaultPrevented, true, "before the way out is shown too");
    assert.equal(page.document.getElementById(OVERLAY_ID), null);
    assert.equal(page.window.sessionStorage.getItem(HANDOFF_KEY), null);
    assert.equal(key("Escape").defaultPrevented, false, "the page's own Escape again");
  });

  it("belongs to the overlay now shown: one way out per document, none once it is gone", async () => {
    // Hand-off and callback overlays on one page: the first is replaced, its timer with it.
    const page = await bridgePage({ url: `${SITE}/api/auth/callback`, storage: { [HANDOFF_KEY]: "1" }, timers: true });
    assert.equal(page.timers.filter((t) => t.ms === 8000).length, 2);
    runWayOut(page);
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID} .actions button`).length, 2);
    assert.equal(page.document.getElementById(OVERLAY_ID).className, "", "the hand-off overlays keep their fade");
    // An /arcade page that started with the flag set holds none, later either.
    const arcade = await bridgePage({ url: `${SITE}/arcade`, storage: { [HANDOFF_KEY]: "1" }, timers: true });
    runWayOut(arcade);
    assert.equal(arcade.document.getElementById(OVERLAY_ID), null);
  });
});

describe("early document (no head or body at start)", () => {
  // Starts the bridge in a document that holds only its root element, then lets a
  // stand-in parser add head, body and content.
  async function earlyPage(pathname, storage = {}) {
    const page = makePage({ url: `${SITE}${pathname}` });
    const { window, document } = page;
    document.documentElement.replaceChildren();
    let state = "loading";
    Object.defineProperty(document, "readyState", { configurable: true, get: () => state });
    for (const [k, v] of Object.entries(storage)) window.sessionStorage.setItem(k, v);
    window.setTimeout = () => 0;
    window.__KESTREL__ = { shell: { open: async () => {} } };
    runScript(page.dom, "bridge.js", read("bridge.js"));
    page.parse = async ({ head = true } = {}) => {
      if (head) document.documentElement.appendChild(document.createElement("head"));
      await tick();
      document.documentElement.appendChild(document.createElement("body"));
      await tick();
      page.overlaysBeforeLoaded = document.querySelectorAll(`#${OVERLAY_ID}`).length;
      document.body.insertAdjacentHTML("beforeend", '<main><a href="/api/auth/discord">d</a></main>');
      state = "interactive";
      document.dispatchEvent(new window.Event("DOMContentLoaded", { bubbles: true }));
      await tick();
    };
    return page;
  }

  it("shows the callback overlay once, as soon as the body exists", async () => {
    const page = await earlyPage("/api/auth/callback");
    assert.equal(page.document.getElementById(OVERLAY_ID), null);
    await page.parse();
    assert.equal(page.overlaysBeforeLoaded, 1);
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}`).length, 1);
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}-style`).length, 1);
    assert.equal(page.document.getElementById(`${OVERLAY_ID}-style`).parentNode, page.document.head);
    assert.equal(overlayTexts(page.document).sub, "Setting up your session and taking you to the Arcade.");
    assert.equal(page.document.querySelector("a").dataset.kestrelOverlayBound, "1");
  });

  it("styles the overlay of a document that never gets a head", async () => {
    const page = await earlyPage("/api/auth/callback");
    await page.parse({ head: false });
    assert.equal(page.document.head, null);
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}`).length, 1);
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}-style`).length, 1);
  });

  it("keeps only the newest of two pending overlays", async () => {
    const page = await earlyPage("/api/auth/callback", { [HANDOFF_KEY]: "1" });
    await page.parse();
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}`).length, 1);
    assert.equal(overlayTexts(page.document).sub, "Setting up your session and taking you to the Arcade.");
  });

  it("leaves an /arcade page with no overlay", async () => {
    const page = await earlyPage("/arcade", { [HANDOFF_KEY]: "1" });
    await page.parse();
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}`).length, 0);
    assert.equal(page.window.sessionStorage.getItem(HANDOFF_KEY), null);
    assert.ok(page.document.documentElement.classList.contains("is-kestrel"));
  });

  it("shows the hand-off overlay once on another page", async () => {
    const page = await earlyPage("/profile", { [HANDOFF_KEY]: "1" });
    await page.parse();
    assert.equal(page.document.querySelectorAll(`#${OVERLAY_ID}`).length, 1);
    assert.equal(overlayTexts(page.document).sub, "Signing you into Playnook Arcade.");
  });
});
