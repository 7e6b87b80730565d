"use strict";
// Shared fixtures: jsdom pages with the host start-up scripts and/or the page bridge, and a
// fake host on both transport paths.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { JSDOM, VirtualConsole } = require("jsdom");

const WEB = path.resolve(__dirname, "../../web");
const read = (rel) => fs.readFileSync(path.join(WEB, rel), "utf8");

const TEST_KEY = "Kq7.-:+=^!/*?&<>()[]"; // 20 characters from the Z85 alphabet
const CHANNEL_FETCH = "plugin:__KESTREL_CHANNEL__|fetch";
const PLUGIN_SCRIPTS = ["path.js", "event.js", "drag_region.js", "print.js", "shell_links.js"];

// A parametrised script is one function expression; the host appends the call.
function withArgs(source, ...args) {
  return `${source}(${args.map((a) => JSON.stringify(a)).join(", ")});`;
}

function hostScripts({ key = TEST_KEY, os = "linux", windowLabel = "main", webviewLabel = "main" } = {}) {
  return [
    ["init.js", read("host/init.js")],
    ["transport.js", withArgs(read("host/transport.js"), key, os, CHANNEL_FETCH)],
    ["metadata.js", withArgs(read("host/metadata.js"), windowLabel, webviewLabel)],
    ["core.js", read("host/core.js")],
    ...PLUGIN_SCRIPTS.map((name) => [`plugins/${name}`, read(`host/plugins/${name}`)]),
    ["api_core.js", read("host/api_core.js")],
    ["api_shell.js", read("host/api_shell.js")],
  ];
}

// jsdom has no isContentEditable; the engine's rule, for the context-menu tests.
function addContentEditable(window) {
  Object.defineProperty(window.HTMLElement.prototype, "isContentEditable", {
    configurable: true,
    get() {
      for (let el = this; el; el = el.parentElement) {
        const value = el.getAttribute("contenteditable");
        if (value === null) continue;
        return value !== "false";
      }
      return false;
    },
  });
}

function runScript(dom, filename, source) {
  new vm.Script(source, { filename }).runInContext(dom.getInternalVMContext());
}

// A page with a console that records warnings instead of printing them.
function makePage({ url = "https://playnook.example/arcade", html = "<!doctype html><html><head></head><body></body></html>" } = {}) {
  const virtualConsole = new VirtualConsole();
  const warnings = [];
  const jsdomErrors = [];
  virtualConsole.on("warn", (...args) => warnings.push(args));
  virtualConsole.on("jsdomError", (err) => jsdomErrors.push(err));
  const dom = new JSDOM(html, { url, runScripts: "outside-only", virtualConsole });
  addContentEditable(dom.window);
  return { dom, window: dom.window, document: dom.window.document, warnings, jsdomErrors };
}

// Fake host behind both transport paths. `handle(cmd, payload, request)` returns the result
// or throws the rejection value; `failFetch` makes the custom scheme unreachable.
function installFakeHost(window, { key = TEST_KEY, handle = () => null, failFetch = false } = {}) {
  const host = {
    handle,
    failFetch,
    calls: [], // { path: "fetch" | "message", cmd, payload, headers, envelope }
    fetchCount: 0,
  };

  async function reply(cmd, payload) {
    try {
      const result = await host.handle(cmd, payload);
      return { ok: true, result };
    } catch (err) {
      return { ok: false, result: err };
    }
  }

  window.Response = Response;
  window.Headers = Headers;
  window.fetch = function fakeFetch(url, init) {
    host.fetchCount++;
    if (host.failFetch) return Promise.reject(new TypeError("Load failed"));
    const cmd = decodeURIComponent(url.replace(/^ipc:\/\/localhost\//, ""));
    const headers = init.headers;
    const contentType = headers["Content-Type"];
    const payload = contentType === "application/json"
      ? JSON.parse(init.body)
      : Array.from(init.body);
    const call = { path: "fetch", url, cmd, payload, contentType, headers, init };
    host.calls.push(call);
    // Another key: the host's empty "dropped" answer, which the transport must ignore.
    if (headers["Kestrel-Invoke-Key"] !== key) {
      return Promise.resolve(new Response(null, { status: 403, headers: { "Kestrel-Response": "dropped" } }));
    }
    return reply(cmd, payload).then(({ ok, result }) => {
      let body = JSON.stringify(result === undefined ? null : result);
      let type = "application/json";
      if (result instanceof ArrayBuffer) {
        body = result;
        type = "application/octet-stream";
      } else if (typeof result === "string" && !ok) {
        body = result;
        type = "text/plain";
      }
      return new Response(body, {
        status: ok ? 200 : 400,
        headers: { "Content-Type": type, "Kestrel-Response": ok ? "ok" : "error" },
      });
    });
  };

  const handler = {
    postMessage(text) {
      const envelope = JSON.parse(text);
      const call = {
        path: "message", cmd: envelope.cmd, payload: envelope.payload, envelope, text,
      };
      host.calls.push(call);
      if (envelope.__KESTREL_INVOKE_KEY__ !== key) return;
      reply(envelope.cmd, envelope.payload).then(({ ok, result }) => {
        const id = ok ? envelope.callback : envelope.error;
        setImmediate(() => host.evaluate(replyScript(envelope.__KESTREL_DOCUMENT__, id, result)));
      });
    },
  };
  // The host's fallback reply, as it evaluates it in whatever document the view holds by then.
  const replyScript = (token, id, result) =>
    `window.__KESTREL_INTERNALS__.isCurrentDocument(${JSON.stringify(token)})&&` +
    `window.__KESTREL_INTERNALS__.runCallback(${id}, ${JSON.stringify(result === undefined ? null : result)})`;
  host.replyScript = replyScript;
  host.evaluate = (script) => window.eval(script);
  window.webkit = { messageHandlers: { ipc: handler } };
  host.handler = handler;
  return host;
}

// A page with the host start-up scripts (and optionally the bridge) run in order.
function hostPage({ url, html, handle, failFetch, bridge = false, scriptOptions } = {}) {
  const page = makePage({ url, html });
  page.host = installFakeHost(page.window, { handle, failFetch });
  for (const [name, source] of hostScripts(scriptOptions)) runScript(page.dom, name, source);
  if (bridge) runScript(page.dom, "bridge.js", read("bridge.js"));
  return page;
}

const tick = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

function click(window, element, init = {}) {
  const event = new window.MouseEvent("click", { bubbles: true, cancelable: true, ...init });
  element.dispatchEvent(event);
  return event;
}

module.exports = {
  TEST_KEY, CHANNEL_FETCH, WEB, read, withArgs, hostScripts, makePage, installFakeHost,
  hostPage, runScript, tick, click,
};
