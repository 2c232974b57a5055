// Draws the README's picture of the page's class view: a few challenges won
// on the page under learners' names, their receipts with one edited, all
// checked, and the summary with the table taken by headless Chromium.
//
//   node tools/class-picture.js [OUT.png]        (docs/racelab-class.png)
//
// Needs the web build (build-web/page, or RACELAB_PAGE) and tools/setup.sh
// --web.
"use strict";

const path = require("node:path");
const { launch, open, fileUrl } = require("../tests/web/browser.js");

const out = process.argv[2] || path.join(__dirname, "../docs/racelab-class.png");

// Who won what, by the keys that win it; Ben's run is Ada's, and Farid's
// takes two preemptions where one will do.
const wins = [
  ["Ada", "#play=galmee&keys=mmm12"],
  ["Ben", "#play=galmee&keys=mmm12"],
  ["Chiara", "#play=kreuz&keys=f21"],
  ["Dawit", "#play=falls&keys=13123121"],
  ["Emil", "#play=weck&keys=123123"],
  ["Farid", "#play=galmee&keys=smmms12"],
];

async function receipt(browser, name, fragment) {
  const { page } = await open(browser, fileUrl, fragment);
  await page.fill("#name", name);
  await page.click("#make-receipt");
  await page.waitForFunction(() => document.getElementById("receipt").value !== "");
  const made = await page.inputValue("#receipt");
  await page.close();
  return made;
}

(async () => {
  const browser = await launch();
  try {
    const receipts = [];
    for (const [name, fragment] of wins) receipts.push(await receipt(browser, name, fragment));
    // Chiara's, with one character of its schedule changed.
    const edited = receipts[2].replace(/\.(\d)-/, (_, first) => "." + (first === "1" ? "2" : "1") + "-");
    receipts.push(edited);

    const { page } = await open(browser, fileUrl, "#class", { width: 1180, height: 700 });
    await page.fill("#receipts", receipts.join("\n"));
    await page.click("#check-it");
    await page.waitForFunction(() => document.getElementById("class-summary").textContent !== "");
    const top = await page.locator("#receipts").boundingBox();
    const bottom = await page.locator("#class-table").boundingBox();
    await page.screenshot({
      path: out,
      clip: { x: 0, y: top.y - 8, width: 1180, height: bottom.y + bottom.height - top.y + 16 },
    });
    console.log(`class view: ${out}`);
  } finally {
    await browser.close();
  }
})();
