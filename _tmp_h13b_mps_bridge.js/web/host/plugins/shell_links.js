// Links that ask for a new window (target "_blank") open through the host's
// open-external command, since the web view never opens a second window.
(function () {
  "use strict";
  const OPENABLE = /^(https?:\/\/|mailto:|tel:)/;

  function nearestAnchor(node) {
    for (let el = node; el; el = el.parentElement) {
      if (typeof el.matches === "function" && el.matches("a")) return el;
    }
    return null;
  }

  function onClick(event) {
    // A click that an earlier listener already cancelled (the page bridge hands external
    // links to the host itself) must not be opened a second time.
    if (event.defaultPrevented) return;
    const anchor = nearestAnchor(event.target);
    if (!anchor) return;
    const href = anchor.href;
    if (typeof href !== "string" || href === "" || !OPENABLE.test(href)) return;
    if (anchor.target !== "_blank") return;
    window.__KESTREL_INTERNALS__.invoke("plugin:shell|open", { path: href });
    event.preventDefault();
  }

  function install() {
    const body = document.querySelector("body");
    if (body) body.addEventListener("click", onClick);
  }

  if (document.readyState === "complete" || document.readyState === "interactive") {
    install();
  } else {
    window.addEventListener("DOMContentLoaded", install, true);
  }
})();
