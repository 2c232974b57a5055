// racelab's page in headless Chromium: opened from disk and from a static
// server, linked to a run, played with keys and buttons, explaining an
// output and a saved schedule, the locks table opening play, receipts of
// wins checked in the class view, and a teacher's set of challenges.
//
//   cd tests/web && node --test        (or ctest --preset web)
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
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

  test("every program that Workers offers starts play", async () => {
    const { page, errors } = await open(browser, fileUrl, "#play=galmee");
    const programs = await page.$$eval("#play-workers option", (options) =>
      options.map((option) => option.value).filter((value) => value.endsWith(" ")));
    assert.ok(programs.length > 0);
    for (const value of programs) {
      await page.selectOption("#play-workers", value);
      assert.match((await screenLines(page))[0], new RegExp(`^racelab play ${value.trim()}: `), value);
    }
    assert.equal(await page.textContent("#status"), "");
    assert.deepEqual(errors, []);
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

// Waits for the class view's answer to the text checked, for at most
// `seconds`: a text of any size must end in an answer, not hang the page.
async function checked(page, seconds = 30) {
  await page.waitForFunction(() => document.getElementById("class-summary").textContent !== "", null,
                             { timeout: seconds * 1000 })
    .catch(() => assert.fail(`no answer from the class view within ${seconds} s`));
  const rows = await page.$$eval("#class-table tbody tr", (lines) => lines.map((line) => {
    const [, name, lesson, program, variant, challenge, result, preemptions, fewest, sameAs] =
      [...line.cells].map((cell) => cell.textContent);
    return { name, lesson, program, variant, challenge, result, preemptions, fewest, sameAs };
  }));
  return { summary: await page.textContent("#class-summary"), rows };
}

async function checkText(page, text) {
  await page.$eval("#class-summary", (summary) => { summary.textContent = ""; });
  await page.$eval("#receipts", (area, given) => { area.value = given; }, text);
  await page.click("#check-it");
  return checked(page);
}

// The receipt of the run won on the page, in that name.
async function receiptAs(page, name) {
  const before = await page.inputValue("#receipt");
  await page.fill("#name", name);
  await page.click("#make-receipt");
  await page.waitForFunction((old) => !document.getElementById("receipt-line").hidden &&
    document.getElementById("receipt").value !== old, before);
  return page.inputValue("#receipt");
}

// The first challenge of galmee won on the page, by keys.
const wonRun = "#play=galmee&keys=mmm12";

describe("receipts", () => {
  test("a win asks the learner's name once; its receipt, checked in the class view, is won", async () => {
    const { page, errors } = await open(browser, fileUrl, wonRun);
    assert.equal(await page.isVisible("#won"), true);
    assert.equal(await page.isVisible("#receipt-line"), false, "no receipt before a name is given");
    const receipt = await receiptAs(page, "Ada");
    assert.match(receipt, /^racelab1\.array\.galmee\.none\.lost-value\./);

    await page.click("#receipt-link");
    const { summary, rows } = await checked(page);
    assert.equal(summary, "1 receipt: 1 won, 0 not won, 0 rejected.");
    assert.deepEqual(rows, [{ name: "Ada", lesson: "array", program: "galmee", variant: "none",
                              challenge: "lost-value", result: "won", preemptions: "1", fewest: "1",
                              sameAs: "" }]);
    assert.equal(page.url(), fileUrl + "#check=" + receipt);

    // The name is kept: the next win has its receipt at once.
    await page.goto(fileUrl + "#play=kreuz&keys=f21");
    await page.waitForFunction(() => document.getElementById("receipt-line").hidden === false);
    assert.match(await page.inputValue("#receipt"), /^racelab1\.transfers\.kreuz\./);
    assert.equal(await page.inputValue("#name"), "Ada");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("an edited, a cut or another version's receipt, garbage and 10 MB each get one line", async () => {
    const { page, errors } = await open(browser, fileUrl, wonRun);
    const receipt = await receiptAs(page, "Ada");
    // The first character of the schedule: which worker started.
    const started = receipt.indexOf(".lost-value.") + ".lost-value.".length;
    const edited = receipt.slice(0, started) + (receipt[started] === "1" ? "2" : "1") +
      receipt.slice(started + 1);
    await page.goto(fileUrl + "#class");
    const rejected = "1 receipt: 0 won, 0 not won, 1 rejected.";
    const none = "It holds no receipt: a receipt is one word that begins racelab1.";
    for (const [what, text, summary, why] of [
      ["one character changed", edited, rejected, /^its check does not match: it was edited or cut$/],
      ["cut", receipt.slice(0, -4), rejected, /^its check does not match: it was edited or cut$/],
      ["cut at a dot", receipt.slice(0, receipt.lastIndexOf(".")), rejected, /^it lacks fields: it was cut$/],
      ["another version", receipt.replace(/^racelab1/, "racelab2"), rejected, /^it is a receipt of version 2, /],
      ["10 MB in one receipt", "racelab1." + "a".repeat(10 << 20), rejected, /^it is longer than any receipt/],
      ["garbage", "racelab \u00ff\u{1F600} \"==\" ..racelab.. Racelab-", none, null],
      ["binary garbage", "racelab1.\u0000\u0001\u0002", "It is binary data, not text, and holds no receipt.", null],
      ["10 MB without a receipt", "You lost a value. ".repeat((10 << 20) / 18), none, null],
    ]) {
      const shown = await checkText(page, text);
      assert.equal(shown.summary, summary, what);
      assert.equal(shown.rows.length, why === null ? 0 : 1, what);
      assert.equal(await page.isVisible("#class-csv"), why !== null, what);
      if (why === null) continue;
      const [result, told] = shown.rows[0].result.split(/: (.*)/s);
      assert.equal(result, "rejected", what);
      assert.match(told, why, what);
      assert.doesNotMatch(told, /\n/, what);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("twenty receipts give twenty rows, and the CSV downloaded the same rows", async () => {
    const { page, errors } = await open(browser, fileUrl, wonRun);
    const names = Array.from({ length: 20 }, (_, at) => `Learner ${at + 1}`);
    const receipts = [];
    for (const name of names) receipts.push(await receiptAs(page, name));
    await page.goto(fileUrl + "#class");
    const { summary, rows } = await checkText(page, "Handed in:\n" + receipts.join("\n") + "\n");
    assert.equal(summary, "20 receipts: 20 won, 0 not won, 0 rejected.");
    assert.deepEqual(rows.map((row) => row.name), names);
    // One schedule under twenty names: each row names the first two others
    // and counts the rest; the CSV names all nineteen.
    assert.equal(rows[0].sameAs, "line 3 (Learner 2), line 4 (Learner 3) and 17 more");

    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#class-csv")]);
    assert.equal(download.suggestedFilename(), "racelab-class.csv");
    const csv = fs.readFileSync(await download.path(), "utf8").trimEnd().split("\r\n").map((line) =>
      line.match(/("([^"]|"")*"|[^,]*)(,|$)/g).slice(0, -1).map((field) =>
        field.replace(/,$/, "").replace(/^"(.*)"$/s, "$1").replace(/""/g, '"')));
    const [header, ...lines] = csv;
    assert.deepEqual(header.slice(0, 10), ["line", "name", "lesson", "program", "variant", "challenge",
                                           "result", "why", "preemptions", "fewest"]);
    assert.deepEqual(lines.map((line) => [line[1], line[6], line[8], line[9]]),
                     rows.map((row) => [row.name, row.result, row.preemptions, row.fewest]));
    assert.deepEqual(lines.map((line) => line[11]), receipts);
    assert.equal(lines[0][10].split("), ").length, 19);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // What the page makes is what racelab check takes: the native tests check
  // this very receipt (tests/receipts/made-on-the-page.txt) won.
  test("the page makes the receipt that racelab check is tested with", async () => {
    const { page, errors } = await open(browser, fileUrl, wonRun);
    const made = fs.readFileSync(path.join(__dirname, "../receipts/made-on-the-page.txt"), "utf8");
    assert.equal(await receiptAs(page, "Paige"), made.trimEnd());
    assert.deepEqual(errors, []);
    await page.close();
  });

  // The web build has no native racelab to make one with: terminal-receipts.txt
  // is what `racelab play --keys mmm12 --name Tess --receipts
  // tests/web/terminal-receipts.txt` wrote, run from a native build
  // (build/arraydemo/racelab).
  test("a receipt made at the terminal is won, opened as a file", async () => {
    const { page, errors } = await open(browser, fileUrl, "#class");
    await page.setInputFiles("#receipts-file", path.join(__dirname, "terminal-receipts.txt"));
    const { summary, rows } = await checked(page);
    assert.equal(summary, "1 receipt: 1 won, 0 not won, 0 rejected.");
    assert.equal(rows[0].name, "Tess");
    assert.equal(rows[0].result, "won");
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe("a teacher's set of challenges", () => {
  const items = ["galmee.none.lost-value", "kreuz.source-first.deadlock", "galmee.none.no-such",
                 "galmee", "galmee.doubling+swap.line-order"];
  const setLink = "#set=" + items.join(",");

  // Each item's text, and whether it is marked the current one or won.
  function setItems(page) {
    return page.$$eval("#set-items li", (entries) => entries.map((entry) =>
      [entry.textContent, entry.classList.contains("current"), entry.classList.contains("won")]));
  }

  test("opens on its challenges alone, marks a win, and keeps it over a reload", async () => {
    const { page, errors } = await open(browser, fileUrl, setLink);
    let shown = await setItems(page);
    assert.equal(shown.length, items.length);
    assert.match(shown[0][0], /^lose a value: .* galmee, none$/);
    assert.match(shown[1][0], /^deadlock them: .* kreuz, source-first$/);
    assert.match(shown[2][0], /^galmee\.none\.no-such: play: no-such is no challenge of the array lesson; /);
    assert.match(shown[3][0], /^galmee: not a challenge: an item is program\.variant\.challenge/);
    assert.match(shown[4][0], /^begin the lines .* galmee, doubling\+swap$/);
    assert.deepEqual(shown.map(([, current, won]) => [current, won]),
                     [[true, false], [false, false], [false, false], [false, false], [false, false]]);
    assert.equal(await page.isVisible("#play-workers"), false);
    assert.match((await screenLines(page))[1], /^Challenge 1 of 6: lose a value/);

    await page.focus("#screen");
    await page.keyboard.type("mmm12");
    await page.waitForFunction(() => document.querySelector("#set-items li.won") !== null);
    assert.equal(await page.getAttribute("#proof", "href"),
                 "#play=galmee&lock=none&challenge=lost-value&keys=mmm12");
    assert.match(await page.textContent("#set-progress"), /1 of 3 won/);

    // Opened again without an item, the set begins at the first not won;
    // and so again after a reload, which keeps only what the browser kept.
    await page.goto(fileUrl + "#play=galmee");
    await page.goto(fileUrl + setLink);
    for (const when of ["opened again", "reloaded"]) {
      if (when === "reloaded") await page.reload();
      await page.waitForFunction(() => document.querySelector("#set-items li.current") !== null);
      shown = await setItems(page);
      assert.deepEqual(shown.slice(0, 2).map(([, current, won]) => [current, won]),
                       [[false, true], [true, false]], when);
      assert.match((await screenLines(page))[0], /^racelab play kreuz: /, when);
      assert.doesNotMatch(page.url(), /keys=/, when);
    }

    await page.click("#set-items li:nth-child(5) a");
    await page.waitForFunction(() => location.hash.includes("item=5"));
    assert.match((await screenLines(page))[0], /^racelab play galmee: each doubling and each swap locked /);
    assert.match((await screenLines(page))[1], /: begin the lines in an order/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the class view makes the link of the challenges ticked", async () => {
    const { page, errors } = await open(browser, fileUrl, "#class");
    for (const item of ["kreuz.source-first.deadlock", "galmee.late.lost-doubling"]) {
      await page.click(`#set-maker details:has(input[value='${item}']) summary`);
      await page.check(`#set-maker input[value='${item}']`);
    }
    const link = await page.inputValue("#set-link");
    assert.equal(link, fileUrl + "#set=galmee.late.lost-doubling,kreuz.source-first.deadlock");
    await page.goto(link);
    await page.waitForFunction(() => document.querySelectorAll("#set-items li").length === 2);
    assert.match((await screenLines(page))[0], /^racelab play galmee: the sort takes the lock after /);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
