// Playnook page bridge: runs at document start in every top-level page of the main window.
// It marks the document as running in the desktop client, keeps the native context menu
// to editable fields, keeps sign-in providers inside the window, sends other foreign links
// to the default browser, and covers the slow sign-in hand-offs with a loading overlay.
(function () {
  "use strict";

  if (window.__playnookBridgeLoaded) return;
  window.__playnookBridgeLoaded = true;

  // ---- constants ---------------------------------------------------------------------

  const INLINE_HOSTS = [
    "discord.com",
    "discordapp.com",
    "accounts.google.com",
    "oauth2.googleapis.com",
    "github.com",
    "appleid.apple.com",
  ];

  const OVERLAY_ID = "playnook-loading-overlay";
  const OVERLAY_STYLE_ID = OVERLAY_ID + "-style";
  const HANDOFF_KEY = "playnook_oauth_handing_off";

  const DISCORD_SIGN_IN_PATH = "/api/auth/discord";
  const DISCORD_INLINE_PATH = "/api/auth/discord/inline";
  const LANDING_PATH = "/arcade";
  const CALLBACK_PATHS = ["/.netlify/functions/auth-callback", "/api/auth/callback"];

  // The bridge's delays. The navigation to the sign-in waits for the overlay's frames, but never
  // longer than the limit (a window that draws no frames still signs in). An overlay still up
  // after the way-out delay offers a way back: the page under it may be the site's own answer.
  const PAINT_WAIT_LIMIT_MS = 250;
  const HANDOFF_CLEAR_MS = 1500;
  const WAY_OUT_DELAY_MS = 8000;

  const WAY_OUT_TEXT = "This is taking longer than usual.";
  const BACK_TO_ARCADE_TEXT = "Back to the Arcade";
  const SHOW_PAGE_TEXT = "Show the page";

  // Discord's mark: the rounded controller-shaped face, its eyes cut out (even-odd fill).
  const DISCORD_LOGO_SVG =
    '<svg viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">' +
    '<path fill-rule="evenodd" d="' +
    "M8.7 4.2L9.4 5.5C11.1 5.2 12.9 5.2 14.6 5.5L15.3 4.2" +
    "C17.1 4.5 18.7 5.1 20.2 6.1C22.3 9.3 23 12.8 22.6 16.6" +
    "C21 17.9 19.3 18.8 17.5 19.4L16.4 17.8C13.5 18.8 10.5 18.8 7.6 17.8L6.5 19.4" +
    "C4.7 18.8 3 17.9 1.4 16.6C1 12.8 1.7 9.3 3.8 6.1C5.3 5.1 6.9 4.5 8.7 4.2Z" +
    "M6.9 12.6A2 2.2 0 1 0 10.9 12.6A2 2.2 0 1 0 6.9 12.6Z" +
    "M13.1 12.6A2 2.2 0 1 0 17.1 12.6A2 2.2 0 1 0 13.1 12.6Z" +
    '"/></svg>';

  const CHECK_SVG =
    '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="3" ' +
    'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
    '<polyline points="20 6 9 17 4 12"/></svg>';

  const O = "#" + OVERLAY_ID;
  const OVERLAY_CSS = [
    O + "{position:fixed;inset:0;z-index:2147483647;background:rgba(13,0,21,0.94);" +
      "backdrop-filter:blur(10px);-webkit-backdrop-filter:blur(10px);display:flex;" +
      "align-items:center;justify-content:center;" +
      'font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,sans-serif;' +
      "color:#fff;text-align:center;animation:playnook-fade .18s ease both}",
    // Shown over a page that is about to be left: the engine stops painting it once the
    // navigation starts, so a fade would freeze part-way.
    O + ".instant{animation:none}",
    O + " .card{max-width:360px;padding:32px 28px}",
    O + " .badge{width:64px;height:64px;margin:0 auto 20px;border-radius:18px;" +
      "background:linear-gradient(135deg,#1a0030,#0d0015);" +
      "border:1px solid rgba(217,70,239,0.4);" +
      "box-shadow:0 16px 36px rgba(217,70,239,0.32),0 0 0 1px rgba(255,255,255,0.04) inset;" +
      "display:flex;align-items:center;justify-content:center;" +
      "animation:playnook-pulse 2.4s ease-in-out infinite}",
    O + " .badge svg{width:34px;height:34px;color:#fff}",
    O + " .title{font-size:19px;font-weight:700;margin-bottom:6px;letter-spacing:-.3px}",
    O + " .sub{font-size:13px;color:rgba(255,255,255,0.55);margin-bottom:24px;line-height:1.55}",
    O + " .bar{position:relative;width:240px;height:4px;margin:0 auto;" +
      "background:rgba(217,70,239,0.14);border-radius:999px;overflow:hidden}",
    O + ' .bar::before{content:"";position:absolute;top:0;height:100%;width:40%;' +
      "background:linear-gradient(90deg,transparent,#e879f9 30%,#d946ef 70%,transparent);" +
      "animation:playnook-bar 1.2s infinite cubic-bezier(.4,0,.2,1)}",
    O + " .late{font-size:13px;color:rgba(255,255,255,0.8);margin-top:22px;" +
      "animation:playnook-fade .18s ease both}",
    O + " .actions{display:flex;gap:10px;justify-content:center;margin-top:14px;" +
      "animation:playnook-fade .18s ease both}",
    O + " .actions button{font:inherit;font-size:13px;font-weight:600;line-height:1.2;" +
      "padding:9px 16px;margin:0;border-radius:10px;border:1px solid rgba(217,70,239,0.45);" +
      "background:rgba(217,70,239,0.14);color:#fff;cursor:pointer}",
    O + " .actions button.back{background:linear-gradient(135deg,#d946ef,#a21caf);border-color:transparent}",
    O + " .actions button:hover{filter:brightness(1.15)}",
    O + " .actions button:focus-visible{outline:2px solid #e879f9;outline-offset:2px}",
    "@keyframes playnook-fade{from{opacity:0}to{opacity:1}}",
    "@keyframes playnook-pulse{0%,100%{transform:scale(1)}50%{transform:scale(1.04)}}",
    "@keyframes playnook-bar{0%{left:-40%}100%{left:100%}}",
  ].join("\n");

  // ---- early document ----------------------------------------------------------------

  // At document start there may be neither head nor body. Runs `action(node)` as soon as
  // `find()` returns a node; returns a function that cancels the wait.
  function whenAvailable(find, action) {
    const now = find();
    if (now) {
      action(now);
      return () => {};
    }
    let done = false;
    let observer = null;
    const finish = () => {
      done = true;
      if (observer) observer.disconnect();
      document.removeEventListener("DOMContentLoaded", check);
    };
    function check() {
      if (done) return;
      const node = find();
      if (node) {
        finish();
        action(node);
      } else if (document.readyState !== "loading") {
        finish(); // the document is parsed and never got one
      }
    }
    try {
      observer = new MutationObserver(check);
      observer.observe(document, { childList: true, subtree: true });
    } catch (_) {
      observer = null;
    }
    document.addEventListener("DOMContentLoaded", check);
    return finish;
  }

  function whenDocumentElement(action) {
    whenAvailable(() => document.documentElement, action);
  }

  // ---- overlay -----------------------------------------------------------------------

  let stylePending = false;
  let cancelPendingOverlay = null;
  // The way-out timer of the overlay now shown (or waiting for the body).
  let wayOutTimer = null;

  function injectOverlayStyles() {
    if (stylePending || document.getElementById(OVERLAY_STYLE_ID)) return;
    const style = document.createElement("style");
    style.id = OVERLAY_STYLE_ID;
    style.textContent = OVERLAY_CSS;
    stylePending = true;
    // A document that is parsed without a head (or whose head is gone) keeps the styles in
    // its root element, so the overlay never shows unstyled.
    const styleParent = () =>
      document.head || (document.readyState === "loading" ? null : document.documentElement);
    whenAvailable(styleParent, (parent) => {
      stylePending = false;
      parent.appendChild(style);
    });
  }

  function cancelOverlayInsertion() {
    if (cancelPendingOverlay) {
      cancelPendingOverlay();
      cancelPendingOverlay = null;
    }
  }

  function hideOverlay() {
    cancelOverlayInsertion();
    if (wayOutTimer !== null) {
      clearTimeout(wayOutTimer);
      wayOutTimer = null;
    }
    document.removeEventListener("keydown", onOverlayKey, true);
    const existing = document.getElementById(OVERLAY_ID);
    if (existing && existing.parentNode) existing.parentNode.removeChild(existing);
  }

  // The player leaves the overlay for the page under it: the hand-off is over for them, so the
  // next page does not cover itself again.
  function dismissOverlay() {
    hideOverlay();
    try {
      sessionStorage.removeItem(HANDOFF_KEY);
    } catch (_) {
      // Storage refused: nothing to clear.
    }
  }

  function onOverlayKey(event) {
    // Listened to only while an overlay is up (hideOverlay removes it).
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    dismissOverlay();
  }

  function overlayButton(className, text, action) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = className;
    button.textContent = text;
    button.addEventListener("click", (event) => {
      event.preventDefault();
      event.stopPropagation();
      action();
    });
    return button;
  }

  // The overlay has outstayed its purpose: the navigation it covers is slow or never comes, or
  // the site answered with a page of its own under it. The player gets a way back.
  function addWayOut(card) {
    const late = document.createElement("div");
    late.className = "late";
    late.textContent = WAY_OUT_TEXT;
    const actions = document.createElement("div");
    actions.className = "actions";
    actions.append(
      overlayButton("back", BACK_TO_ARCADE_TEXT, () => {
        window.location.href = LANDING_PATH;
      }),
      overlayButton("show", SHOW_PAGE_TEXT, dismissOverlay),
    );
    card.append(late, actions);
  }

  // `instant`: no fade-in, for an overlay over a page the window is about to leave.
  function showOverlay(title, subtitle, icon, instant) {
    injectOverlayStyles();
    hideOverlay();

    const overlay = document.createElement("div");
    overlay.id = OVERLAY_ID;
    if (instant) overlay.className = "instant";
    const card = document.createElement("div");
    card.className = "card";
    const badge = document.createElement("div");
    badge.className = "badge";
    badge.innerHTML = icon || DISCORD_LOGO_SVG;
    const titleEl = document.createElement("div");
    titleEl.className = "title";
    titleEl.textContent = title;
    const sub = document.createElement("div");
    sub.className = "sub";
    sub.textContent = subtitle;
    const bar = document.createElement("div");
    bar.className = "bar";
    card.append(badge, titleEl, sub, bar);
    overlay.appendChild(card);

    document.addEventListener("keydown", onOverlayKey, true);
    // hideOverlay clears the timer, so it only ever fires for this overlay, and once.
    wayOutTimer = setTimeout(() => {
      wayOutTimer = null;
      addWayOut(card);
    }, WAY_OUT_DELAY_MS);
    cancelPendingOverlay = whenAvailable(() => document.body, (body) => {
      cancelPendingOverlay = null;
      body.appendChild(overlay);
    });
  }

  // Runs `action` once the frames after now have been drawn (the second animation frame starts
  // after the first one was painted), or after the limit when the window draws no frames.
  function afterNextPaint(action) {
    let done = false;
    const run = () => {
      if (done) return;
      done = true;
      action();
    };
    try {
      requestAnimationFrame(() => requestAnimationFrame(run));
    } catch (_) {
      // No animation frames here: the limit alone decides.
    }
    setTimeout(run, PAINT_WAIT_LIMIT_MS);
  }

  // ---- sign-in link ------------------------------------------------------------------

  function onDiscordSignInClick(event) {
    event.preventDefault();
    event.stopPropagation();
    try {
      showOverlay(
        "Connecting to Discord",
        "Loading the Discord sign-in page. This usually takes a couple of seconds.",
        DISCORD_LOGO_SVG,
        true,
      );
    } catch (_) {
      // Without the overlay the sign-in still has to go ahead.
    }
    // The engine paints nothing of this document once the navigation has started: the overlay
    // goes on screen, fully opaque, before it does.
    afterNextPaint(() => {
      window.location.href = DISCORD_INLINE_PATH;
    });
  }

  // The links that hold the listener. The data attribute alone cannot say so: a copy of a
  // bound link (or markup written with the attribute) carries it without the listener.
  const boundLinks = new WeakSet();

  function bindDiscordOverlay() {
    const links = document.querySelectorAll('a[href="' + DISCORD_SIGN_IN_PATH + '"]');
    for (const link of links) {
      if (boundLinks.has(link)) continue;
      boundLinks.add(link);
      link.dataset.kestrelOverlayBound = "1";
      link.addEventListener("click", onDiscordSignInClick, true);
    }
  }

  function init() {
    bindDiscordOverlay();
  }

  // ---- host calls --------------------------------------------------------------------

  // An opaque origin serialises as "null" and is equal to no other origin, not even another
  // opaque one.
  function sameOrigin(a, b) {
    return a !== "null" && a === b;
  }

  function isInlineHost(host) {
    const name = (host || "").toLowerCase();
    return INLINE_HOSTS.some((entry) => name === entry || name.endsWith("." + entry));
  }

  async function openExternal(url) {
    try {
      const api = window.__KESTREL__;
      if (api && api.shell && api.shell.open) {
        await api.shell.open(url);
        return true;
      }
      const internals = window.__KESTREL_INTERNALS__;
      if (internals && internals.invoke) {
        await internals.invoke("plugin:shell|open", { path: url });
        return true;
      }
      return false;
    } catch (err) {
      console.warn("[playnook-bridge] openExternal failed:", err);
      return false;
    }
  }

  // ---- listeners ---------------------------------------------------------------------

  function onContextMenu(event) {
    const target = event.target;
    if (target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable)) {
      return;
    }
    event.preventDefault();
  }

  function onLinkClick(event) {
    const target = event.target;
    if (!target || typeof target.closest !== "function") return;
    const link = target.closest("a[href]");
    if (!link) return;
    const raw = link.getAttribute("href");
    if (!raw) return;
    if (raw.startsWith("#") || raw.startsWith("javascript:") || raw.startsWith("mailto:") || raw.startsWith("tel:")) {
      return;
    }
    let url;
    try {
      url = new URL(raw, location.href);
    } catch (_) {
      return;
    }
    if (sameOrigin(url.origin, location.origin)) return;
    if (isInlineHost(url.host)) return;
    event.preventDefault();
    openExternal(url.href);
  }

  // ---- start-up ----------------------------------------------------------------------

  const pathname = location.pathname;
  const isLanding = pathname === LANDING_PATH || pathname.startsWith(LANDING_PATH + "/");
  const isCallback = CALLBACK_PATHS.some((path) => pathname.includes(path));

  whenDocumentElement((root) => root.classList.add("is-kestrel", "is-desktop"));

  document.addEventListener("contextmenu", onContextMenu, true);

  // A sign-in hand-off is under way: cover the page while it finishes.
  try {
    if (sessionStorage.getItem(HANDOFF_KEY) === "1") {
      showOverlay("Finishing sign-in", "Signing you into Playnook Arcade.", CHECK_SVG);
      setTimeout(() => {
        try {
          sessionStorage.removeItem(HANDOFF_KEY);
        } catch (_) {
          // Storage refused: nothing to clear.
        }
      }, HANDOFF_CLEAR_MS);
    }
  } catch (_) {
    // Storage refused: no hand-off overlay on this page.
  }

  // Landed on the arcade: the hand-off is over.
  try {
    if (isLanding) {
      hideOverlay();
      sessionStorage.removeItem(HANDOFF_KEY);
    }
  } catch (_) {
    // Storage refused.
  }

  // The site's sign-in callback: carry the hand-off to the next page. An arcade page
  // never keeps an overlay once start-up is over.
  try {
    if (isCallback) {
      sessionStorage.setItem(HANDOFF_KEY, "1");
      if (!isLanding) {
        showOverlay("Finishing sign-in", "Setting up your session and taking you to the Arcade.", CHECK_SVG);
      }
    }
  } catch (_) {
    // Storage refused.
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", init);
  } else {
    init();
  }

  // Binds sign-in links that the site adds later.
  try {
    const observer = new MutationObserver(() => bindDiscordOverlay());
    const observeBody = () => {
      if (document.body) observer.observe(document.body, { childList: true, subtree: true });
    };
    if (document.body) {
      observeBody();
    } else {
      document.addEventListener("DOMContentLoaded", observeBody);
    }
  } catch (_) {
    // No observer: links added later follow the site's own handling.
  }

  document.addEventListener("click", onLinkClick, true);
})();
