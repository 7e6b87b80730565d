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

  const NAVIGATION_DELAY_MS = 30;
  const HANDOFF_CLEAR_MS = 1500;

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
    const existing = document.getElementById(OVERLAY_ID);
    if (existing && existing.parentNode) existing.parentNode.removeChild(existing);
  }

  function showOverlay(title, subtitle, icon) {
    injectOverlayStyles();
    hideOverlay();

    const overlay = document.createElement("div");
    overlay.id = OVERLAY_ID;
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

    cancelPendingOverlay = whenAvailable(() => document.body, (body) => {
      cancelPendingOverlay = null;
      body.appendChild(overlay);
    });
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
      );
    } catch (_) {
      // Without the overlay the sign-in still has to go ahead.
    }
    // Leaves the web view a frame or two to paint the overlay before navigating.
    setTimeout(() => {
      window.location.href = DISCORD_INLINE_PATH;
    }, NAVIGATION_DELAY_MS);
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
