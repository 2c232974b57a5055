// racelab's page: shows what racelab's own code (racelab.js, compiled from
// its C++) composes, and passes the learner's keys and text to it. Nothing
// here decides anything about a run: the game, the explanation and the
// lessons of the locks all come composed, and this script only puts them
// on the page and keeps the page's address in step with what it shows.
//
// The address's fragment says what the page shows, so that a run can be
// linked to:
//   #play=galmee&lock=late&keys=mmm12   play, with those keys pressed
//   #play=..&challenge=KIND&keys=..     the same, begun at that challenge
//   #lock=NAME                          play with that placement of the lock
//   #set=ITEM,ITEM,..&item=2&keys=..    a teacher's set of challenges, each
//                                       ITEM program.variant.kind, played at
//                                       its second with those keys
//   #explain=TEXT&program=mutu&lock=..  explain that output
//   #schedule=TEXT                      explain that saved schedule
//   #locks                              the placements of the lock
//   #class                              check a class's receipts
//   #check=TEXT                         check the receipts in that text
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  let racelab = null;  // the module, once loaded
  let choices = null;  // the lessons with their programs and variants, and the palette
  const play = { program: "", lock: "", challenge: "", keys: "" };
  // The teacher's set being played: its text as the address gives it, its
  // items, and the index of the one played (none when none can be).
  let set = null;

  // --- calling racelab -----------------------------------------------------

  // Calls one of racelab's functions, strings copied into its memory, and
  // gives its answer (racelab_reply): a function that switches fibres cannot
  // return one itself.
  // Strings go in as UTF-8 with a NUL after them, bytes (a Uint8Array) as
  // they are.
  function call(name, ...args) {
    const owned = [];
    const passed = args.map((arg) => {
      if (arg instanceof Uint8Array) {
        const at = racelab._malloc(Math.max(arg.length, 1));
        racelab.HEAPU8.set(arg, at);
        owned.push(at);
        return at;
      }
      if (typeof arg !== "string") return arg;
      const size = racelab.lengthBytesUTF8(arg) + 1;
      const at = racelab._malloc(size);
      racelab.stringToUTF8(arg, at, size);
      owned.push(at);
      return at;
    });
    try {
      racelab["_racelab_" + name](...passed);
    } finally {
      owned.forEach((at) => racelab._free(at));
    }
    return JSON.parse(racelab.UTF8ToString(racelab._racelab_reply()));
  }

  function fail(message) {
    $("failure").textContent = "racelab stopped: " + message + ". Reload the page to start again.";
    $("failure").hidden = false;
  }

  function status(text) {
    $("status").textContent = text;
  }

  // What the browser keeps for the page between visits: the learner's name
  // and the challenges of each set won. A browser that keeps nothing (a
  // private window, storage turned off) only loses that, not the page.
  function kept(key) {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  }

  function keep(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch {
      // not kept: asked again next time
    }
  }

  // Copies the text of a read-only field, selected so that a browser that
  // refuses the clipboard leaves it to the learner.
  function copyField(field, what) {
    field.select();
    const copied = navigator.clipboard
      ? navigator.clipboard.writeText(field.value)
      : Promise.reject(new Error("no clipboard"));
    copied.then(() => status(what + " copied."),
                () => status(document.execCommand("copy") ? what + " copied." : "Select the " +
                             what.toLowerCase() + " and copy it."));
  }

  // Offers the text as a download from the link, in place of its last one.
  function offer(link, text, type) {
    if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type }));
  }

  // Lets the browser show a status before a call that may take a while.
  function afterPaint(work) {
    requestAnimationFrame(() => setTimeout(work, 0));
  }

  function option(select, value, text) {
    const item = document.createElement("option");
    item.value = value;
    item.textContent = text;
    select.append(item);
  }

  // The lesson whose programs include the program, and the program that
  // stands for a lesson's variants that no program is: the first in its
  // table that one is.
  function lessonOf(program) {
    return choices.lessons.find((lesson) => lesson.variants.some((v) => v.program === program));
  }

  function defaultProgram(lesson) {
    return lesson.variants.find((variant) => variant.program !== "").program;
  }

  // The screen's colours, as racelab's palette gives them.
  function setUpPalette() {
    const rules = choices.palette.map((shade) => {
      const parts = [];
      if (shade.colour !== "") parts.push("color: " + shade.colour);
      if (shade.background !== "") parts.push("background: " + shade.background);
      if (shade.bold) parts.push("font-weight: bold");
      return ".c-" + shade.name + " { " + parts.join("; ") + " }";
    });
    const style = document.createElement("style");
    style.textContent = rules.join("\n");
    document.head.append(style);
  }

  // --- the address -----------------------------------------------------------

  // A comma stays itself, which a fragment allows: a set's items stay
  // readable in its link.
  function address(fields) {
    const parts = Object.entries(fields)
      .filter(([, value]) => value !== undefined && value !== "")
      .map(([name, value]) => name + (value === true ? ""
        : "=" + encodeURIComponent(value).replace(/%2C/g, ",")));
    return "#" + parts.join("&");
  }

  // The run as a link of its own, which any page replays.
  function runAddress() {
    return address({ play: play.program, lock: play.lock, challenge: play.challenge, keys: play.keys });
  }

  // Where the page is: in a set, the set at its item, so that a reload
  // keeps the set.
  function playAddress() {
    if (set === null || set.at < 0) return runAddress();
    return address({ set: set.text, item: set.at + 1, keys: play.keys });
  }

  function linkTo(fragment) {
    return location.href.replace(/#.*$/, "") + fragment;
  }

  // Sets the address without showing it again.
  function keepAddress(fragment) {
    history.replaceState(null, "", fragment);
  }

  function show(section) {
    for (const name of ["play", "explain", "locks", "class"]) {
      $(name).hidden = name !== section;
      $("to-" + name).classList.toggle("current", name === section);
    }
  }

  function followAddress() {
    // A "+" is itself, as in doubling+swap, not a blank as in a form.
    const fields = new URLSearchParams(location.hash.slice(1).replace(/\+/g, "%2B"));
    if (fields.has("locks")) {
      showLocks();
    } else if (fields.has("class") || fields.has("check")) {
      showClass(fields.get("check") ?? "");
    } else if (fields.has("explain") || fields.has("schedule")) {
      showExplain(fields.get("explain") ?? fields.get("schedule"), fields.get("program"),
                  fields.get("lock"));
    } else if (fields.has("set")) {
      startSet(fields.get("set"), Number(fields.get("item")) - 1, fields.get("keys") || "");
    } else {
      leaveSet();
      startPlay(fields.get("play") || defaultProgram(choices.lessons[0]), fields.get("lock") || "",
                fields.get("challenge") || "", fields.get("keys") || "");
    }
  }

  // --- play ------------------------------------------------------------------

  // The screen's size in characters, from the room the page gives it.
  function screenSize() {
    const screen = $("screen");
    const probe = document.createElement("span");
    probe.textContent = "M".repeat(10);
    screen.replaceChildren(probe);
    const style = getComputedStyle(screen);
    const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    const cellWidth = probe.getBoundingClientRect().width / 10;
    const cellHeight = parseFloat(style.lineHeight);
    const width = Math.floor((screen.clientWidth - padding) / cellWidth);
    // Below the screen: the key buttons, and a line for what a won
    // challenge or a saved schedule shows.
    const below = $("keys").offsetHeight + 2 * cellHeight + padding + 16;
    const room = window.innerHeight - screen.getBoundingClientRect().top - below;
    const height = Math.max(24, Math.min(60, Math.floor(room / cellHeight)));
    return { width: Math.max(40, width), height };
  }

  function drawScreen(lines) {
    const rows = lines.map((runs) => {
      const row = document.createElement("div");
      for (const [colour, text] of runs) {
        const run = document.createElement("span");
        run.className = "c-" + colour;
        run.textContent = text;
        row.append(run);
      }
      if (runs.length === 0) row.textContent = " ";
      return row;
    });
    $("screen").replaceChildren(...rows);
  }

  function press(keys) {
    const size = screenSize();
    const answer = call("press", keys, size.width, size.height);
    $("screen").dataset.size = size.width + "x" + size.height;
    if (answer.problem) {
      status(answer.problem);
      return;
    }
    if (answer.quit) {
      startPlay(play.program, play.lock, play.challenge, "");
      status("Quit: a new game.");
      return;
    }
    play.keys += keys;
    drawScreen(answer.screen);
    const fragment = playAddress();
    keepAddress(fragment);
    $("link").value = linkTo(fragment);
    $("won").hidden = !answer.won;
    if (answer.won) {
      $("proof").href = runAddress();
      $("proof").textContent = linkTo(runAddress());
      showReceipt();
      if (set !== null && set.at >= 0 && set.items[set.at].kind === answer.challenge) markWon(set.at);
    }
    $("saved").hidden = answer.saved === "";
    if (answer.saved !== "") offer($("saved-file"), answer.saved, "text/plain");
  }

  function startPlay(program, lock, challenge, keys) {
    show("play");
    const answer = call("play", program, lock, challenge);
    if (answer.problem) {
      status(answer.problem);
      return;
    }
    play.program = answer.program;
    play.lock = lock === "" ? "" : answer.lock;
    play.challenge = challenge;
    play.keys = "";
    setUpKeys(answer.keys);
    const workers = $("play-workers");
    workers.value = play.program + " " + play.lock;
    if (workers.value === "") {
      option(workers, play.program + " " + play.lock, play.program + ", lock: " + play.lock);
      workers.value = play.program + " " + play.lock;
    }
    press(keys);
    $("screen").focus();
  }

  // A button for each of the game's keys, grouped as its key line groups them.
  function setUpKeys(groups) {
    $("keys").replaceChildren(...groups.map((group) => {
      const keys = document.createElement("span");
      keys.className = "key-group";
      for (const key of group.keys) {
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = key;
        button.dataset.key = key;
        button.addEventListener("click", () => press(key));
        keys.append(button);
      }
      const does = document.createElement("span");
      does.textContent = group.does;
      keys.append(does);
      return keys;
    }));
  }

  function setUpPlay() {
    const workers = $("play-workers");
    for (const lesson of choices.lessons) {
      for (const program of lesson.programs) option(workers, program + " ", program);
      for (const variant of lesson.variants.filter((v) => v.program === ""))
        option(workers, defaultProgram(lesson) + " " + variant.name,
               "lock: " + variant.name + ", " + variant.title);
    }
    workers.addEventListener("change", () => {
      const [program, lock] = workers.value.split(" ");
      startPlay(program, lock, "", "");
    });

    document.addEventListener("keydown", (event) => {
      if ($("play").hidden || event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.target instanceof Element && event.target.closest("input, textarea, select")) return;
      if (event.key.length !== 1) return;
      event.preventDefault();
      press(event.key);
    });
    window.addEventListener("resize", () => {
      if (!$("play").hidden) press("");
    });

    $("copy-link").addEventListener("click", () => copyField($("link"), "Link"));
    $("name").value = kept(nameKey) ?? "";
    $("make-receipt").addEventListener("click", () => {
      keep(nameKey, $("name").value);
      showReceipt();
    });
    $("name").addEventListener("keydown", (event) => {
      if (event.key === "Enter") $("make-receipt").click();
    });
    $("copy-receipt").addEventListener("click", () => copyField($("receipt"), "Receipt"));
  }

  // --- receipts ----------------------------------------------------------------

  // The learner's name, asked when a first challenge is won and kept for
  // the next ones.
  const nameKey = "racelab-name";

  // The receipt of the run won, in the name kept; without one, the name is
  // asked for.
  function showReceipt() {
    const name = kept(nameKey) ?? "";
    const answer = name === "" ? null : call("receipt", name);
    $("receipt-line").hidden = answer === null || answer.problem !== undefined;
    if (answer === null) return;
    if (answer.problem) {
      status(answer.problem);
      return;
    }
    $("receipt").value = answer.receipt;
    $("receipt-link").href = address({ check: answer.receipt });
  }

  // --- a teacher's set of challenges -------------------------------------------

  // The items of a set as its address gives them, each program.variant.kind
  // (a variant may itself hold dots): with the challenge's task, or why
  // racelab cannot play it.
  function readSet(text) {
    return text.split(",").filter((item) => item !== "").map((item) => {
      const parts = item.split(".");
      const read = { text: item, program: parts[0], lock: parts.slice(1, -1).join("."),
                     kind: parts[parts.length - 1], task: "", problem: "" };
      if (parts.length < 3 || read.program === "" || read.kind === "") {
        read.problem = "not a challenge: an item is program.variant.challenge, as galmee.none.lost-value";
        return read;
      }
      const answer = call("play", read.program, read.lock, read.kind);
      if (answer.problem) {
        read.problem = answer.problem;
        return read;
      }
      const challenge = lessonOf(answer.program).challenges.find((one) => one.kind === read.kind);
      read.task = challenge ? challenge.task : read.kind;
      return read;
    });
  }

  function setKey() {
    return "racelab-set:" + set.text;
  }

  // The items of the set won, by their text.
  function wonItems() {
    try {
      return new Set(JSON.parse(kept(setKey()) ?? "[]"));
    } catch {
      return new Set();
    }
  }

  function markWon(at) {
    const won = wonItems();
    if (won.has(set.items[at].text)) return;
    won.add(set.items[at].text);
    keep(setKey(), JSON.stringify([...won]));
    drawSet();
  }

  function drawSet() {
    const won = wonItems();
    const playable = set.items.filter((item) => item.problem === "");
    $("set-progress").textContent = "Your teacher's challenges: " +
      playable.filter((item) => won.has(item.text)).length + " of " + playable.length + " won.";
    $("set-items").replaceChildren(...set.items.map((item, at) => {
      const entry = document.createElement("li");
      if (item.problem !== "") {
        entry.className = "invalid";
        entry.textContent = item.text + ": " + item.problem;
        return entry;
      }
      const link = document.createElement("a");
      link.href = address({ set: set.text, item: at + 1 });
      link.textContent = item.task;
      const where = document.createElement("span");
      where.className = "where";
      where.textContent = " " + item.program + (item.lock === "" ? "" : ", " + item.lock);
      entry.append(link, where);
      if (won.has(item.text)) {
        entry.classList.add("won");
        entry.append(" (won)");
      }
      if (at === set.at) {
        entry.classList.add("current");
        link.setAttribute("aria-current", "step");
      }
      return entry;
    }));
  }

  // Plays the set's item `at` (from 0), or the first not yet won when the
  // address names none that can be played.
  function startSet(text, at, keys) {
    if (set === null || set.text !== text) set = { text, items: readSet(text), at: -1 };
    const playable = (index) => index >= 0 && index < set.items.length && set.items[index].problem === "";
    if (!playable(at)) {
      const won = wonItems();
      at = set.items.findIndex((item, index) => playable(index) && !won.has(item.text));
      if (at < 0) at = set.items.findIndex((item, index) => playable(index));
      keys = "";
    }
    set.at = at;
    $("set").hidden = false;
    $("play-workers-choice").hidden = true;
    drawSet();
    if (at < 0) {
      show("play");
      $("screen").replaceChildren();
      $("keys").replaceChildren();
      $("won").hidden = true;
      status("No challenge of this set can be played.");
      return;
    }
    const item = set.items[at];
    startPlay(item.program, item.lock, item.kind, keys);
  }

  function leaveSet() {
    set = null;
    $("set").hidden = true;
    $("play-workers-choice").hidden = false;
  }

  // --- explain ---------------------------------------------------------------

  // A text area that a file can be opened into or dropped on: a text area
  // turns a lone CR into a line end and holds no encoding but its own, so
  // racelab takes the file's bytes while the area shows them unchanged.
  // Runs `then` on each file taken; gives a function that answers the
  // file's bytes, or null when the area holds a text of its own.
  function takesFiles(area, input, section, then) {
    let opened = null;
    const take = (file) => file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      $(area).value = new TextDecoder().decode(bytes);
      opened = { text: $(area).value, bytes };
      then();
    });
    $(input).addEventListener("change", () => {
      if ($(input).files.length > 0) take($(input).files[0]);
    });
    $(section).addEventListener("dragover", (event) => event.preventDefault());
    $(section).addEventListener("drop", (event) => {
      event.preventDefault();
      if (event.dataTransfer.files.length > 0) take(event.dataTransfer.files[0]);
    });
    return () => (opened !== null && opened.text === $(area).value ? opened.bytes : null);
  }

  let explainedFile = () => null;

  function explain() {
    const given = $("given").value;
    const bytes = explainedFile();
    const program = $("explain-program").value;
    const lock = $("explain-lock").value;
    const first = defaultProgram(choices.lessons[0]);
    keepAddress(address({ explain: given, program: program === first ? "" : program, lock }));
    status("Explaining…");
    $("told").textContent = "";
    $("picture").replaceChildren();
    afterPaint(() => {
      const answer = bytes !== null
        ? call("explain", program, lock, bytes, bytes.length)
        : call("explain", program, lock, given, racelab.lengthBytesUTF8(given));
      status("");
      if (answer.problem) {
        $("told").textContent = answer.problem;
        return;
      }
      $("told").textContent = answer.status === "refused" ? "racelab: " + answer.refusal : answer.text;
      if (answer.picture) {
        const picture = new DOMParser().parseFromString(answer.picture, "image/svg+xml");
        $("picture").replaceChildren(document.importNode(picture.documentElement, true));
      }
    });
  }

  function showExplain(given, program, lock) {
    show("explain");
    $("given").value = given;
    $("explain-program").value = program && lessonOf(program) ? program : defaultProgram(choices.lessons[0]);
    explainVariants();
    $("explain-lock").value = lock || "";
    if (given.trim() !== "") explain();
  }

  // The variants of the program's lesson, for explain's choice.
  function explainVariants() {
    const lesson = lessonOf($("explain-program").value);
    const select = $("explain-lock");
    select.replaceChildren();
    option(select, "", "the program's own");
    for (const variant of lesson.variants) option(select, variant.name, variant.name + ", " + variant.title);
  }

  function setUpExplain() {
    $("explain-programs").textContent = choices.programs;
    for (const lesson of choices.lessons)
      for (const program of lesson.programs) option($("explain-program"), program, program);
    $("explain-program").value = defaultProgram(choices.lessons[0]);
    explainVariants();
    $("explain-program").addEventListener("change", explainVariants);
    $("explain-it").addEventListener("click", explain);
    explainedFile = takesFiles("given", "given-file", "explain", explain);
  }

  // --- class: receipts checked, and sets made ----------------------------------

  let checkedFile = () => null;

  function check() {
    const given = $("receipts").value;
    const bytes = checkedFile();
    status("Checking…");
    $("class-summary").textContent = "";
    $("class-table").hidden = true;
    $("class-csv").hidden = true;
    afterPaint(() => {
      const answer = bytes !== null
        ? call("check", bytes, bytes.length)
        : call("check", given, racelab.lengthBytesUTF8(given));
      status("");
      $("class-summary").textContent = answer.summary;
      drawClass(answer.rows);
      if (answer.rows.length === 0) return;
      offer($("class-csv"), answer.csv, "text/csv");
      $("class-csv").hidden = false;
    });
  }

  function drawClass(rows) {
    const cell = (text, className) => {
      const item = document.createElement("td");
      item.textContent = text;
      if (className) item.className = className;
      return item;
    };
    $("class-table").tBodies[0].replaceChildren(...rows.map((row) => {
      const line = document.createElement("tr");
      line.className = row.result.replace(" ", "-");
      const result = row.why === "" ? row.result : row.result + ": " + row.why;
      line.append(cell(row.line), cell(row.name), cell(row.lesson), cell(row.program), cell(row.variant),
                  cell(row.challenge), cell(result, "result"), cell(row.preemptions < 0 ? "" : row.preemptions),
                  cell(row.fewest), cell(row.sameAs), cell(row.receipt, "receipt"));
      return line;
    }));
    $("class-table").hidden = rows.length === 0;
  }

  function showClass(given) {
    show("class");
    if (given !== "") {
      $("receipts").value = given;
      check();
    }
  }

  // A checkbox for each challenge of each variant of each lesson, in a
  // table for each lesson: a variant that no program is is played in the
  // lesson's first program.
  function setUpSetMaker() {
    const tables = choices.lessons.map((lesson) => {
      const part = document.createElement("details");
      const title = document.createElement("summary");
      const programs = new Set(lesson.variants.map((variant) => variant.program).filter((name) => name !== ""));
      title.textContent = lesson.name + " (" + [...programs].join(", ") + ")";
      const table = document.createElement("table");
      const head = table.createTHead().insertRow();
      head.append(document.createElement("th"));
      for (const challenge of lesson.challenges) {
        const column = document.createElement("th");
        column.textContent = challenge.kind;
        column.title = challenge.task;
        head.append(column);
      }
      const body = table.createTBody();
      for (const variant of lesson.variants) {
        const row = body.insertRow();
        const program = variant.program === "" ? defaultProgram(lesson) : variant.program;
        const name = row.insertCell();
        name.textContent = program + ", " + variant.name;
        name.title = variant.title;
        for (const challenge of lesson.challenges) {
          const box = document.createElement("input");
          box.type = "checkbox";
          box.value = program + "." + variant.name + "." + challenge.kind;
          box.setAttribute("aria-label", program + ", " + variant.name + ": " + challenge.task);
          row.insertCell().append(box);
        }
      }
      part.append(title, table);
      return part;
    });
    $("set-maker").replaceChildren(...tables);
    $("set-maker").addEventListener("change", () => {
      const ticked = [...$("set-maker").querySelectorAll("input:checked")].map((box) => box.value);
      $("set-link").value = ticked.length === 0 ? "" : linkTo(address({ set: ticked.join(",") }));
    });
  }

  function setUpClass() {
    $("check-it").addEventListener("click", check);
    checkedFile = takesFiles("receipts", "receipts-file", "class", check);
    setUpSetMaker();
    $("copy-set").addEventListener("click", () => copyField($("set-link"), "Link"));
  }

  // --- locks -----------------------------------------------------------------

  function showLocks() {
    show("locks");
    keepAddress("#locks");
    if ($("locks-table").childElementCount > 0) return;
    const program = defaultProgram(choices.lessons[0]);
    const told = call("locks", program);
    $("locks-intro").textContent = told.intro;
    $("locks-legend").textContent = told.legend;
    const head = document.createElement("div");
    head.textContent = told.header;
    const rows = told.rows.map((row) => {
      const link = document.createElement("a");
      link.href = address({ play: program, lock: row.variant });
      link.className = "placement";
      link.textContent = row.line;
      link.title = "Play with this placement of the lock";
      return link;
    });
    $("locks-table").replaceChildren(head, ...rows);
    $("locks-lessons").replaceChildren(...told.rows.map((row) => {
      const lesson = document.createElement("p");
      const link = document.createElement("a");
      link.href = address({ play: program, lock: row.variant });
      link.textContent = row.lesson;
      lesson.append(link);
      if (row.broken !== "") lesson.append(document.createElement("br"), row.broken);
      return lesson;
    }));
  }

  // --- start -----------------------------------------------------------------

  window.addEventListener("error", (event) => fail(event.message));
  window.addEventListener("unhandledrejection", (event) => fail(String(event.reason)));

  status("Loading…");
  RacelabModule({ onAbort: (what) => fail(String(what)) }).then((module) => {
    racelab = module;
    choices = call("choices");
    setUpPalette();
    setUpPlay();
    setUpExplain();
    setUpClass();
    window.addEventListener("hashchange", followAddress);
    status("");
    followAddress();
  });
})();
