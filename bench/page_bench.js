// Measures racelab's page in headless Chromium, beside the native racelab:
//   - the page folder's size;
//   - the time from opening the page (from disk) to its first play screen;
//   - a key: the replay of the run and the screen drawn into the page, for
//     each of 200 keys, against native play's keys at the same size;
//   - the first c (the next challenge) under each placement of the lock,
//     which needs the fewest preemptions that show each kind of damage;
//   - explain of each of the README's outputs, in the page and natively.
// and checks them against the page's goals: at most 8 MiB, the first screen
// within 2 s, a key within 50 ms.
//
//   node bench/page_bench.js [path/to/racelab] [--screenshot OUT.png]
//
// Needs the web build (build-web/page, or RACELAB_PAGE) and tools/setup.sh
// --web; the native racelab is build/arraydemo/racelab unless given.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, open, serve, fileUrl, pageDir } = require("../tests/web/browser.js");

const args = process.argv.slice(2);
const shotAt = args.indexOf("--screenshot");
const screenshot = shotAt >= 0 ? args.splice(shotAt, 2)[1] : null;
const racelab = args[0] || path.join(__dirname, "../build/arraydemo/racelab");

// The outputs the README shows, as the programs print them (CR LF).
const crlf = (lines) => lines.map((line) => line + "\r\n").join("");
const readmeOutputs = {
  "galmee's racy output (a terminal copy)": crlf([
    "Unsortiertes Array:  345 765 23 123 465 67MultiplyThread gestartet: ",
    "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568",
    " 32768 153856 119296 5357568",
    "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568",
  ]),
  "galmee's run unlike mutu's": crlf([
    "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654",
    "MultiplyThread gestartet: ",
    "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784",
    "Sortiertes Array:  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784",
  ]),
  "mutu's, the sort block first": crlf([
    "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654",
    "Sortiertes Array:  8 23 67 123 233 345 465 654 765 1202",
    "MultiplyThread gestartet: ",
    "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784",
  ]),
  "mutu's, the announcement inside the sort's line": crlf([
    "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654",
    "Sortiertes Array:  8 23 67 123 233 MultiplyThread gestartet: 345 ",
    "465 654 765 1202",
    "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784",
  ]),
  "mutu's, the multiply block first": crlf([
    "MultiplyThread gestartet: ",
    "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568",
    "Unsortiertes Array:  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568",
    "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568",
  ]),
};

// 200 keys that alternate the workers, a few steps at a time, and end both.
const keys = Array.from({ length: 200 }, (_, i) => (Math.floor(i / 3) % 2 === 0 ? "s" : "m")).join("");

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(1) + " ms";
const range = (values) => `median ${ms(median(values))}, at most ${ms(Math.max(...values))}`;

function folderBytes(folder) {
  return fs.readdirSync(folder).reduce((sum, name) => sum + fs.statSync(path.join(folder, name)).size, 0);
}

function nativeSeconds(commandArgs, input) {
  const start = process.hrtime.bigint();
  try {
    execFileSync(racelab, commandArgs, { input, stdio: ["pipe", "ignore", "ignore"] });
  } catch {
    // explain gives 1 for what mutu cannot print: still a measurement.
  }
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function main() {
  const goals = [];
  const bytes = folderBytes(pageDir);
  console.log(`racelab's page, ${os.cpus().length} cores, ${new Date().toISOString().slice(0, 10)}`);
  console.log(`page folder ${pageDir}: ${(bytes / 2 ** 20).toFixed(2)} MiB`);
  goals.push(["the folder at most 8 MiB", bytes <= 8 * 2 ** 20]);

  const browser = await launch();
  try {
    // The first screen: from the start of the page's loading to the first
    // play screen in it, on a fresh page each time.
    const firsts = [];
    for (let i = 0; i < 7; ++i) {
      const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
      await page.addInitScript(() => {
        new MutationObserver((_, observer) => {
          if (document.querySelector("#screen div")) {
            window.firstScreen = performance.now();
            observer.disconnect();
          }
        }).observe(document, { childList: true, subtree: true });
      });
      await page.goto(fileUrl + "#play=galmee");
      await page.waitForFunction(() => window.firstScreen !== undefined);
      firsts.push(await page.evaluate(() => window.firstScreen));
      await page.close();
    }
    console.log(`first screen (galmee, from disk): ${range(firsts)}`);
    goals.push(["the first screen within 2 s", median(firsts) <= 2000]);

    // A key: from the key's event to the screen laid out anew.
    const { page } = await open(browser, fileUrl, "#play=galmee", { width: 1600, height: 1000 });
    const size = await page.getAttribute("#screen", "data-size");
    const perKey = await page.evaluate((typed) => typed.split("").map((key) => {
      const start = performance.now();
      document.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      void document.getElementById("screen").offsetHeight;
      return performance.now() - start;
    }), keys);
    const failure = await page.textContent("#failure");
    if (failure !== "") throw new Error(failure);
    console.log(`a key, replayed and drawn at ${size} (${keys.length} keys): ${range(perKey)}`);
    goals.push(["a key drawn within 50 ms", median(perKey) <= 50]);
    const native = nativeSeconds(["play", "--keys", keys, "--size", size]);
    console.log(`  native racelab play --keys, the same keys: ${ms((native * 1000) / keys.length)} a key, start included`);

    // The first c: the challenges need the fewest preemptions that show each
    // kind, which play takes from the locks table that the page carries.
    console.log("the first c (next challenge), from the key's event to the screen drawn:");
    for (const hash of ["#play=galmee", "#play=mutu", "#lock=late", "#lock=doubling+swap",
                        "#lock=pass+doubling"]) {
      const opened = await open(browser, fileUrl, hash, { width: 1600, height: 1000 });
      const took = await opened.page.evaluate(() => {
        const start = performance.now();
        document.dispatchEvent(new KeyboardEvent("keydown", { key: "c", bubbles: true }));
        void document.getElementById("screen").offsetHeight;
        return performance.now() - start;
      });
      console.log(`  ${hash}: ${ms(took)}`);
      goals.push([`the first c within 50 ms (${hash})`, took <= 50]);
      await opened.page.close();
    }

    if (screenshot) {
      // From a web server, so that the link shown names no folder here.
      const server = await serve();
      const shown = await open(browser, server.url, "#play=galmee&keys=mmmSSSSSSSSS",
                               { width: 1280, height: 820 });
      await shown.page.screenshot({ path: screenshot });
      await shown.page.close();
      await server.stop();
      console.log(`screenshot: ${screenshot}`);
    }

    // explain: from the click to the text shown (the page first lets the
    // browser show that it is explaining, about one frame).
    await page.evaluate(() => { location.hash = "#explain="; });
    console.log("explain, in the page (click to text) and natively (racelab explain, start included):");
    for (const [name, text] of Object.entries(readmeOutputs)) {
      const program = name.startsWith("mutu") ? "mutu" : "galmee";
      await page.selectOption("#explain-program", program);
      await page.fill("#given", text);
      const took = await page.evaluate(() => new Promise((done) => {
        const told = document.getElementById("told");
        const start = performance.now();
        new MutationObserver((_, observer) => {
          if (told.textContent !== "") {
            observer.disconnect();
            done(performance.now() - start);
          }
        }).observe(told, { childList: true, characterData: true, subtree: true });
        document.getElementById("explain-it").click();
      }));
      const told = (await page.textContent("#told")).split("\n")[0];
      const nativeTook = nativeSeconds(["explain", program], text) * 1000;
      console.log(`  ${name}: ${ms(took)} in the page, ${ms(nativeTook)} natively`);
      console.log(`    ${told.slice(0, 110)}`);
    }
    await page.close();
  } finally {
    await browser.close();
  }

  console.log("goals:");
  for (const [goal, met] of goals) console.log(`  ${met ? "met    " : "NOT MET"} ${goal}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
