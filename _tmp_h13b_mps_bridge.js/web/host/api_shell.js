// Shell plug-in API: adds the read-only member `shell` to `window.__KESTREL__`.
// Every call goes to the "plugin:shell|..." commands; only `open` is ever granted.
var __KESTREL_PLUGIN_SHELL__ = (function () {
  "use strict";

  const invoke = (cmd, args) => window.__KESTREL_INTERNALS__.invoke(cmd, args);

  // A small listener registry, enough for the process events below.
  class EventEmitter {
    constructor() {
      this.listeners = Object.create(null);
    }
    addListener(eventName, listener) {
      return this.on(eventName, listener);
    }
    removeListener(eventName, listener) {
      return this.off(eventName, listener);
    }
    on(eventName, listener) {
      (this.listeners[eventName] || (this.listeners[eventName] = [])).push(listener);
      return this;
    }
    once(eventName, listener) {
      const wrapper = (arg) => {
        this.off(eventName, wrapper);
        listener(arg);
      };
      return this.on(eventName, wrapper);
    }
    off(eventName, listener) {
      const list = this.listeners[eventName];
      if (list) this.listeners[eventName] = list.filter((l) => l !== listener);
      return this;
    }
    removeAllListeners(eventName) {
      if (eventName === undefined) this.listeners = Object.create(null);
      else delete this.listeners[eventName];
      return this;
    }
    emit(eventName, arg) {
      const list = this.listeners[eventName];
      if (!list || list.length === 0) return false;
      for (const listener of list.slice()) listener(arg);
      return true;
    }
    listenerCount(eventName) {
      return this.listeners[eventName] ? this.listeners[eventName].length : 0;
    }
  }

  // A running program, known by its process id.
  class Child {
    constructor(pid) {
      this.pid = pid;
    }
    async write(data) {
      await invoke("plugin:shell|stdin_write", {
        pid: this.pid,
        buffer: typeof data === "string" ? data : Array.from(data),
      });
    }
    async kill() {
      await invoke("plugin:shell|kill", { cmd: "killChild", pid: this.pid });
    }
  }

  // A program to run; emits "close" and "error", its streams emit "data".
  class Command extends EventEmitter {
    constructor(program, args = [], options = {}) {
      super();
      this.program = program;
      this.args = typeof args === "string" ? [args] : args;
      this.options = options;
      this.stdout = new EventEmitter();
      this.stderr = new EventEmitter();
    }
    static create(program, args, options) {
      return new Command(program, args, options);
    }
    static sidecar(program, args, options = {}) {
      return new Command(program, args, { ...options, sidecar: true });
    }
    async spawn() {
      const { Channel } = window.__KESTREL__.core;
      const onEvent = new Channel((event) => {
        switch (event.event) {
          case "Stdout": this.stdout.emit("data", event.payload); break;
          case "Stderr": this.stderr.emit("data", event.payload); break;
          case "Error": this.emit("error", event.payload); break;
          case "Terminated": this.emit("close", event.payload); break;
          default: break;
        }
      });
      const pid = await invoke("plugin:shell|spawn", {
        program: this.program, args: this.args, options: this.options, onEvent,
      });
      return new Child(pid);
    }
    async execute() {
      return invoke("plugin:shell|execute", {
        program: this.program, args: this.args, options: this.options,
      });
    }
  }

  // Opens an address with the system's default handler, or with `openWith`.
  async function open(path, openWith) {
    await invoke("plugin:shell|open", { path, with: openWith });
  }

  return Object.freeze({ Child, Command, EventEmitter, open });
})();

if (window.__KESTREL__) {
  Object.defineProperty(window.__KESTREL__, "shell", {
    value: __KESTREL_PLUGIN_SHELL__,
    enumerable: true,
  });
}
