// racelab's page in headless Chromium: opened from disk and from a static
// server, linked to a run, played with keys and buttons, explaining an
// output and a saved schedule, and the locks table opening play.
//
//   cd tests/web && node --test        (or ctest --preset web)
"use strict";

const assert = require("node:assert/strict");
const { after, before, describe, test } = require("node:test");
const { launch, serve, open, fileUrl, screenLines } = require("./browser.js");

// The README's racy output of galmee, as a terminal shows it: each line
// ends in CR LF, and the first line's text ends in a blank.
const racyOutput =
  "Unsortiertes Array:  345 765 23 123 465 67MultiplyThread gestartet: \r\n" +
  "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568\r\n" +
  " 32768 153856 119296 5357568\r\n" +
  "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568\r\n";

let browser;
let server;

before(async () => {
  browser = await launch();
  server = await serve();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the page, opened from disk and from a web server", () => {
  for (const [where, base] of [["file://", () => fileUrl], ["http://127.0.0.1", () => server.url]]) {
    test(`${where}: loads without an error and wins the first challenge from its address`, async () => {
      const { page, errors } = await open(browser, base(), "#play=galmee&keys=mmm12");
      const lines = await screenLines(page);
      assert.match(lines[0], /racelab play galmee: no lock \(galmee\) +preemptions 1 +steps 448 of 448/);
      assert.ok(lines.some((line) => line.startsWith("Done, with 1 preemption (the fewest that can is 1)")),
                lines.join("\n"));
      assert.equal(await page.isVisible("#won"), true);
      assert.equal(await page.getAttribute("#proof", "href"), "#play=galmee&keys=mmm12");
      assert.deepEqual(errors, []);
      await page.close();
    });

    test(`${where}: explains the README's racy output from its address`, async () => {
      const fragment = "#explain=" + encodeURIComponent(racyOutput);
      const { page, errors } = await open(browser, base(), fragment);
      const told = await page.textContent("#told");
      assert.match(told, /^galmee's workers print this text with a schedule of 1 preemption; none with fewer prints it/);
      assert.match(told, /Schedule: sort first, preempted after step \d+/);
      assert.equal(await page.locator("#picture svg").count(), 1);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe("the other lessons", () => {
  for (const [program, keys, done] of [
    ["kreuz", "f21", "Done, with 1 preemption (the fewest that can is 1): your run shows a deadlock"],
    ["spalt", "ffffff21", "Done, with 1 preemption (the fewest that can is 1): your run shows the balance"],
    ["falls", "13123121", "Done, with 0 preemptions (the fewest that can is 0): your run shows an item"],
    ["weck", "123123", "Done, with 0 preemptions (the fewest that can is 0): your run shows all asleep"],
  ]) {
    test(`${program}: the first challenge won by keys from its address`, async () => {
      const { page, errors } = await open(browser, fileUrl, `#play=${program}&keys=${keys}`);
      const lines = await screenLines(page);
      assert.match(lines[0], new RegExp(`^racelab play ${program}: `));
      assert.ok(lines.some((line) => line.startsWith(done)), lines.join("\n"));
      assert.equal(await page.isVisible("#won"), true);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe("play", () => {
  test("keys typed into the page and its buttons move the game, and the link follows them", async () => {
    const { page } = await open(browser, fileUrl, "#play=galmee");
    assert.match((await screenLines(page))[0], /steps 0 of 448/);
    await page.focus("#screen");
    await page.keyboard.type("mmm");
    assert.match((await screenLines(page))[0], /steps 3 of 448/);
    assert.ok((await screenLines(page)).includes("multiply holds 8 from [6], will write 16 to [6]"));
    await page.click("#keys button[data-key='S']");
    assert.match((await screenLines(page))[0], /preemptions 1 +steps 4 of 448/);
    assert.match(await page.inputValue("#link"), /#play=galmee&keys=mmmS$/);
    assert.match(page.url(), /#play=galmee&keys=mmmS$/);
    await page.keyboard.type("u");
    assert.match((await screenLines(page))[0], /steps 3 of 448/);
    await page.close();
  });

  test("every button is a key that the game takes", async () => {
    const { page } = await open(browser, fileUrl, "#play=galmee");
    const keys = await page.$$eval("#keys button", (buttons) => buttons.map((b) => b.dataset.key));
    assert.deepEqual(keys, ["s", "m", "S", "M", "1", "2", "u", "r", "c", "w", "?", "q"]);
    for (const key of keys.filter((key) => key !== "q")) {
      await page.click(`#keys button[data-key='${key}']`);
      const lines = (await screenLines(page)).join("\n");
      assert.doesNotMatch(lines, /does nothing here/, `after ${key}`);
    }
    await page.close();
  });

  test("mutu's lock keeps the waiting worker from a step, and a saved schedule is explained", async () => {
    const { page } = await open(browser, fileUrl, "#play=mutu&keys=ss");
    await page.keyboard.type("m");
    let lines = (await screenLines(page)).join("\n");
    assert.match(lines, /MultiplyThread gestartet:/);
    await page.keyboard.type("mm");
    lines = (await screenLines(page)).join("\n");
    assert.match(lines, /multiply waits for the lock, held by the sort/);
    await page.keyboard.type("12w");
    assert.equal(await page.isVisible("#saved"), true);
    const saved = await page.evaluate(() => fetch(document.getElementById("saved-file").href).then((r) => r.text()));
    assert.match(saved, /^# racelab schedule/);
    assert.match(saved, /\nprogram mutu\nlock whole\nfirst sort\n/);

    await page.goto(fileUrl + "#schedule=" + encodeURIComponent(saved));
    await page.waitForFunction(() => document.getElementById("told").textContent !== "");
    assert.match(await page.textContent("#told"), /^The schedule in the text given, of the workers with /);
    assert.equal(await page.locator("#picture svg").count(), 1);
    await page.close();
  });
});

describe("explain", () => {
  test("a file opened, a text that is no output, an empty one and a binary one", async () => {
    const { page } = await open(browser, fileUrl, "#explain=");
    await page.setInputFiles("#given-file", { name: "racy.txt", mimeType: "text/plain", buffer: Buffer.from(racyOutput) });
    await page.waitForFunction(() => document.getElementById("told").textContent.includes("preemption"));
    assert.match(await page.inputValue("#given"), /^Unsortiertes Array:/);

    await page.fill("#given", "hello");
    await page.click("#explain-it");
    await page.waitForFunction(() => document.getElementById("status").textContent === "");
    assert.match(await page.textContent("#told"), /^racelab: the text given holds no output of mutu or galmee/);

    await page.fill("#given", " \n");
    await page.click("#explain-it");
    await page.waitForFunction(() => document.getElementById("status").textContent === "");
    assert.match(await page.textContent("#told"), /^racelab: the text given is empty/);

    await page.fill("#given", racyOutput.replace("345", "3\u00004"));
    await page.click("#explain-it");
    await page.waitForFunction(() => document.getElementById("status").textContent === "");
    assert.match(await page.textContent("#told"), /^racelab: the text given holds binary data/);
    await page.close();
  });

  test("three runs pasted with their prompts, a file dropped in UTF-16 without a mark", async () => {
    const prompt = "C:\\Users\\lea\\threads>";
    const threeRuns = "It differs each time:\n```\n" +
      [racyOutput, racyOutput, racyOutput].map((output) => prompt + "galmee.exe\r\n" + output).join("\r\n") +
      "```\n";
    const { page } = await open(browser, fileUrl, "#explain=");
    await page.fill("#given", threeRuns);
    await page.click("#explain-it");
    await page.waitForFunction(() => document.getElementById("told").textContent.includes("3 runs: "));
    const told = await page.textContent("#told");
    assert.match(told, /^the text given holds 3 runs of mutu or galmee/);
    assert.match(told, /\n3 runs: 3 racy\.\n$/);

    const utf16 = Buffer.from("$ ./galmee\n" + racyOutput, "utf16le");
    await page.setInputFiles("#given-file", { name: "racy.txt", mimeType: "text/plain", buffer: utf16 });
    await page.waitForFunction(() => document.getElementById("told").textContent.includes("UTF-16LE"));
    assert.match(await page.textContent("#told"), /a schedule of 1 preemption;/);
    await page.close();
  });

  test("judged by mutu's workers, the racy output is one that mutu cannot print", async () => {
    const fragment = "#explain=" + encodeURIComponent(racyOutput) + "&program=mutu";
    const { page } = await open(browser, fileUrl, fragment);
    assert.match(await page.textContent("#told"), /^mutu cannot print this text/);
    await page.close();
  });
});

describe("locks", () => {
  test("the table of placements with their lessons, and a row opens play with its placement", async () => {
    const { page, errors } = await open(browser, fileUrl, "#locks");
    const rows = await page.$$eval("#locks-table a.placement", (links) => links.map((a) => a.textContent));
    assert.deepEqual(rows.map((row) => row.split(/ +/)[0]),
                     ["none", "whole", "late", "announce", "two-locks", "doubling", "swap",
                      "doubling+swap", "pass+doubling"]);
    assert.match(rows[1], /^whole +all +23,221 +970 +all/);
    assert.match(await page.textContent("#locks-lessons"), /late, .*: No schedule with at most 2 preemptions shows/);
    await page.click("#locks-table a.placement:text-matches('^late ')");
    await page.waitForFunction(() => document.querySelector("#screen div") !== null);
    assert.match(page.url(), /#play=galmee&lock=late$/);
    assert.match((await screenLines(page))[0], /^racelab play galmee: the sort takes the lock after its first line /);

    await page.goto(fileUrl + "#lock=doubling+swap");
    await page.waitForFunction(() => location.hash === "#play=galmee&lock=doubling%2Bswap");
    assert.match((await screenLines(page))[0], /^racelab play galmee: each doubling and each swap locked /);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe("the screen, drawn", () => {
  test("is not blank: text in both workers' colours on its background", async () => {
    const { page } = await open(browser, fileUrl, "#play=galmee&keys=mmmSSSSSSSSS");
    const shot = await page.locator("#screen").screenshot();
    // The browser itself decodes the picture and counts its pixels.
    const counts = await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      // The background as the page's style sets it; each worker's colour as
      // its text on the screen is drawn.
      const rgb = (css) => css.match(/\d+/g).slice(0, 3).map(Number);
      const back = rgb(getComputedStyle(document.getElementById("screen")).backgroundColor);
      const [sort, multiply] = ["c-thread1", "c-thread2"].map((name) =>
        rgb(getComputedStyle(document.querySelector("#screen ." + name)).color));
      const near = (at, [r, g, b]) =>
        Math.abs(pixels[at] - r) + Math.abs(pixels[at + 1] - g) + Math.abs(pixels[at + 2] - b) < 40;
      const counts = { all: pixels.length / 4, back: 0, sort: 0, multiply: 0 };
      for (let at = 0; at < pixels.length; at += 4) {
        if (near(at, back)) counts.back += 1;
        else if (near(at, sort)) counts.sort += 1;
        else if (near(at, multiply)) counts.multiply += 1;
      }
      return counts;
    }, shot.toString("base64"));
    assert.ok(counts.back > counts.all / 2, `background: ${JSON.stringify(counts)}`);
    assert.ok(counts.back < counts.all * 0.98, `text: ${JSON.stringify(counts)}`);
    assert.ok(counts.sort > 100 && counts.multiply > 100, `colours: ${JSON.stringify(counts)}`);
    await page.close();
  });
});
