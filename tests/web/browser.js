// What the page's tests and its benchmark share: headless Chromium through
// playwright-core, the page's folder served by a tiny static server, and
// the page opened from disk or from that server.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch {
  throw new Error("playwright-core is missing: tools/setup.sh --web installs it into tests/web");
}

// The page's folder: the web build's, or RACELAB_PAGE.
const pageDir = path.resolve(process.env.RACELAB_PAGE || path.join(__dirname, "../../build-web/page"));
if (!fs.existsSync(path.join(pageDir, "index.html")))
  throw new Error(`no page in ${pageDir}: build it (cmake --preset web && cmake --build --preset web)`);

// Debian's chromium, started as this closed network needs: without the
// background services, whose connections are refused here.
function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
};

// Serves the page's folder on a free port of 127.0.0.1, as any static host
// would; gives its address and a way to stop it.
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://host").pathname);
    const file = path.join(pageDir, name === "/" ? "index.html" : name);
    if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/index.html`,
        stop: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

const fileUrl = pathToFileURL(path.join(pageDir, "index.html")).href;

// Opens the page at the address with the fragment, and waits until the
// module has drawn what the fragment asks for. Collects what the page
// reports as errors.
async function open(browser, base, fragment, viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("requestfailed", (request) => errors.push("failed to load " + request.url()));
  await page.goto(base + fragment);
  await page.waitForFunction(() => document.getElementById("status").textContent === "");
  return { page, errors };
}

// The play screen's text, a line each.
function screenLines(page) {
  return page.$$eval("#screen > div", (rows) => rows.map((row) => row.textContent));
}

module.exports = { launch, serve, open, fileUrl, pageDir, screenLines };
