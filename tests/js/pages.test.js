"use strict";
// The compiled-in pages as documents: the splash page's outline and every style rule, and the
// fallback page's outline.
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");
const { read } = require("./helpers");

function load(name) {
  return new JSDOM(read(name)).window.document;
}

// "tag.class" for every element child, recursively: [name, children].
function outline(element) {
  return [...element.children].map((child) => {
    const name = child.tagName.toLowerCase() + (child.className ? `.${child.className}` : "");
    return child.children.length ? [name, outline(child)] : name;
  });
}

function declarations(style) {
  const list = [];
  for (let i = 0; i < style.length; i++) list.push(`${style[i]}: ${style.getPropertyValue(style[i])}`);
  return list.sort();
}

// Selector (or "@keyframes name") to its declarations; key frames map each frame to its own.
function rulesOf(sheet) {
  const rules = {};
  for (const rule of sheet.cssRules) {
    if (rule.selectorText !== undefined) {
      assert.ok(!(rule.selectorText in rules), `one rule for ${rule.selectorText}`);
      rules[rule.selectorText] = declarations(rule.style);
    } else {
      const frames = {};
      for (const frame of rule.cssRules) frames[frame.keyText.replace(/\s+/g, "")] = declarations(frame.style);
      rules[`@keyframes ${rule.name}`] = frames;
    }
  }
  return rules;
}

const sorted = (list) => [...list].sort();

describe("splash page", () => {
  const document = load("splash.html");

  it("has the outline of a static page with no outside resources", () => {
    assert.equal(document.doctype && document.doctype.name, "html");
    assert.equal(document.documentElement.getAttribute("lang"), "en");
    assert.equal(document.title, "Playnook Arcade");
    assert.deepEqual(outline(document.head), ["meta", "title", "style"]);
    assert.equal(document.querySelector("meta").getAttribute("charset"), "utf-8");
    assert.deepEqual(document.querySelectorAll("script, link, iframe, object").length, 0);
    assert.deepEqual(outline(document.body), [
      "div.glow",
      ["div.wrap", [["div.stack", [["div.logo-card", ["img"]], ["div.title", ["span.dot"]], "div.sub", "div.spinner"]]]],
    ]);
    const img = document.querySelector(".logo-card img");
    assert.equal(img.getAttribute("src"), "logo.png");
    assert.equal(img.getAttribute("alt"), "Playnook");
    assert.equal(document.querySelector(".title").textContent, "Playnook.");
    assert.equal(document.querySelector(".title .dot").textContent, ".");
    assert.equal(document.querySelector(".sub").textContent, "Arcade");
    assert.equal(document.querySelector(".glow").childNodes.length, 0);
    assert.equal(document.querySelector(".spinner").childNodes.length, 0);
  });

  it("holds exactly the layout's rules and key frames", () => {
    const EXPECTED = {
      "html, body": sorted([
        "margin: 0", "padding: 0", "width: 100%", "height: 100%", "background: #0d0015", "overflow: hidden",
        'font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif', "color: #fff",
        "user-select: none", "-webkit-user-select: none", "cursor: default",
      ]),
      ".glow": sorted([
        "position: absolute", "top: 50%", "left: 50%", "transform: translate(-50%, -50%)", "width: 480px",
        "height: 480px",
        "background: radial-gradient(circle, rgba(217,70,239,0.30), rgba(168,85,247,0.10) 50%, transparent 70%)",
        "pointer-events: none", "animation: glow-pulse 3s ease-in-out infinite",
      ]),
      ".wrap": sorted([
        "position: relative", "z-index: 1", "width: 100%", "height: 100%", "display: flex", "align-items: center",
        "justify-content: center",
      ]),
      ".stack": ["text-align: center"],
      ".logo-card": sorted([
        "width: 132px", "height: 132px", "margin: 0 auto", "border-radius: 30px",
        "background: linear-gradient(135deg, #1a0030 0%, #0d0015 100%)", "border: 1px solid rgba(217,70,239,0.35)",
        "box-shadow: 0 24px 64px rgba(217,70,239,0.32), 0 0 0 1px rgba(255,255,255,0.04) inset", "display: flex",
        "align-items: center", "justify-content: center", "animation: float 3.6s ease-in-out infinite",
      ]),
      ".logo-card img": sorted(["width: 96px", "height: 96px", "object-fit: contain"]),
      ".title": sorted(["margin-top: 22px", "font-size: 24px", "font-weight: 800", "letter-spacing: -.5px"]),
      ".title .dot": ["color: #e879f9"],
      ".sub": sorted([
        "margin-top: 6px", "font-size: 12px", "color: rgba(255,255,255,0.45)", "letter-spacing: 1.6px",
        "text-transform: uppercase",
      ]),
      ".spinner": sorted([
        "margin: 22px auto 0", "width: 28px", "height: 28px", "border: 3px solid rgba(217,70,239,0.18)",
        "border-top-color: #e879f9", "border-radius: 50%", "animation: spin 0.8s linear infinite",
      ]),
      "@keyframes glow-pulse": {
        "0%,100%": sorted(["opacity: .7", "transform: translate(-50%, -50%) scale(1)"]),
        "50%": sorted(["opacity: 1", "transform: translate(-50%, -50%) scale(1.08)"]),
      },
      "@keyframes float": {
        "0%,100%": ["transform: translateY(0)"],
        "50%": ["transform: translateY(-6px)"],
      },
      "@keyframes spin": { to: ["transform: rotate(360deg)"] },
    };
    const styles = document.querySelectorAll("style");
    assert.equal(styles.length, 1);
    assert.deepEqual(rulesOf(styles[0].sheet), EXPECTED);
  });
});

describe("fallback page", () => {
  const document = load("index.html");

  it("is an empty titled page holding only a comment", () => {
    assert.equal(document.doctype && document.doctype.name, "html");
    assert.equal(document.documentElement.getAttribute("lang"), "en");
    assert.deepEqual(outline(document.head), ["meta", "title"]);
    assert.equal(document.querySelector("meta").getAttribute("charset"), "utf-8");
    assert.equal(document.title, "Playnook Arcade");
    const nodes = [...document.body.childNodes].filter((n) => !(n.nodeType === n.TEXT_NODE && !n.data.trim()));
    assert.deepEqual(nodes.map((n) => n.nodeType), [document.COMMENT_NODE]);
    assert.ok(nodes[0].data.trim().length > 0);
  });
});
