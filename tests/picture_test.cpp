// The picture of a traced run: for every schedule with at most one
// preemption, of both programs, a well-formed SVG document with the two
// lanes, a block for each stretch in the lane of its worker, a mark for
// each preemption, each cause and each wait for the lock, and the steps
// that a cause names each marked, in the order they were taken; the values
// of the output marked where the damage shows; and, drawn by a real
// renderer, a picture that is not blank.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifdef HAVE_LIBPNG
#include <png.h>
#endif

#include "array_placements.h"
#include "exploration.h"
#include "lessons/array/causes.h"
#include "lessons/array/shown.h"
#include "run_program.h"
#include "search/explorer.h"
#include "temp_dir.h"
#include "views/narrate.h"
#include "views/picture_layout.h"
#include "views/svg.h"
#include "xml_document.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;
using testing_support::FindAll;
using testing_support::ReadXml;
using testing_support::XmlElement;

// With the characters that XML escapes.
const std::string kTitle = "galmee & mutu: <\"a test\">";

// Holds one run's traced outcome and causes together with the SVG drawn from them, so each test
// checks the picture against the run it was drawn from.
struct Drawn {
    Outcome traced;
    std::vector<Cause> causes;
    std::string svg;
};

// Traces the causes once and draws from that same trace, so the picture and the returned run
// cannot disagree; kTitle carries &, < and quotes so that the title read back proves the picture
// escaped them.
Drawn Draw(const Variant& placement, const Schedule& schedule)
{
    CausedRun run = TraceCauses(ArrayLesson(), placement, schedule);
    std::string svg = Picture(ArrayLesson(), kTitle, schedule, run.traced, run.causes);
    return {std::move(run.traced), std::move(run.causes), std::move(svg)};
}

// The kind's picture name builds the ids "cause-<name>", the caption classes "caption-<name>" and
// the class that marks the output values showing that damage.
const std::string& PictureName(Damage damage)
{
    return KindOf(damage).picture;
}

// Every schedule with at most one preemption: none, or one at each point
// where both workers can go on, for each start order.
std::vector<Schedule> SchedulesUpToOnePreemption(const Variant& placement)
{
    // One Execution serves both start orders; each Run begins from the setup of the placement.
    std::vector<Schedule> schedules;
    Execution execution(ArrayLesson().SetupOf(placement));
    for (const Worker first : {kSort, kMultiply}) {
        std::vector<Switch> points;
        const Schedule root{first, {}};
        // Running from the empty root schedule, the scheduler fills points with every switch where
        // both workers could go on; the run's outcome itself is not used.
        ExtendSchedule scheduler(root, true, points);
        Outcome outcome;
        execution.Run(scheduler, {}, outcome);
        // For each start order: the schedule with no preemption, then one schedule per collected
        // point, e.g. 5 points give 6 schedules for that order.
        schedules.push_back({first, {}});
        for (const Switch& point : points)
            schedules.push_back({first, {point}});
    }
    return schedules;
}

// The simplest schedule of each kind of damage, as explore finds it.
std::vector<std::pair<Damage, Schedule>> SimplestOfEachKind()
{
    // Explores the unlocked placement up to one preemption; explored.simplest is indexed by damage
    // kind and holds an empty optional for a kind no schedule showed.
    ExploreOptions options;
    options.maxPreemptions = 1;
    const Explored explored = Explore(SetupOf("none"), options);
    std::vector<std::pair<Damage, Schedule>> simplest;
    for (int kind = 0; kind < kDamageKinds; ++kind)
        if (const auto& schedule = explored.simplest[static_cast<std::size_t>(kind)])
            simplest.emplace_back(static_cast<Damage>(kind), *schedule);
    return simplest;
}

std::vector<const XmlElement*> WithClass(const XmlElement& root, const std::string& name)
{
    // Searches the whole tree under root for elements whose class list holds name; the stretch
    // check below compares this list in order, so it relies on the order FindAll yields.
    return FindAll(root, [&](const XmlElement& e) { return e.HasClass(name); });
}

int Number(const std::string& text)
{
    // A missing or empty attribute gives -1, so checks such as a font size of at least 10 or a
    // mark below the previous one fail on it; atoi keeps only a leading integer, so "12.5" gives
    // 12.
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// Where a mark stands, from top to bottom.
int Top(const XmlElement& mark)
{
    // Circles are placed by their centre cy and other marks by y, so marks of either shape can be
    // ordered down the page.
    return mark.name == "circle" ? Number(mark.Attribute("cy")) : Number(mark.Attribute("y"));
}

TEST(PictureTest, TheXmlReaderRefusesWhatIsNotWellFormed)
{
    // The first document uses a declaration, a single-quoted value with an entity and a character
    // reference, an empty element, a comment and an escaped ampersand; each other case breaks one
    // rule: nesting, closing, quoting, a duplicate attribute, a raw < or &, an undeclared entity,
    // a reference to character zero, two roots, text outside the root, "--" in a comment, a
    // control byte, a cut-off UTF-8 sequence, "]]>" in text, no blank between attributes, a
    // DOCTYPE, and a blank before the declaration.
    const struct {
        const char* document;
        bool wellFormed;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<svg a=\"1\" b='&lt;2&#x41;'><g/><!-- c --><text>x &amp; "
         "y</text></svg>\n",
         true},
        {"<svg><g></svg></g>", false},
        {"<svg><g></svg>", false},
        {"<svg a=1/>", false},
        {"<svg a=\"1\" a=\"2\"/>", false},
        {"<svg a=\"<\"/>", false},
        {"<svg>a & b</svg>", false},
        {"<svg>&nbsp;</svg>", false},
        {"<svg>&#0;</svg>", false},
        {"<svg/><svg/>", false},
        {"text<svg/>", false},
        {"<svg><!-- a -- b --></svg>", false},
        {"<svg>\x01</svg>", false},
        {"<svg>\xC3</svg>", false},
        {"<svg>a]]>b</svg>", false},
        {"<svg a=\"1\"b=\"2\"/>", false},
        {"<!DOCTYPE svg><svg/>", false},
        {" <?xml version=\"1.0\"?><svg/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto reading = ReadXml(c.document);
        // On a mismatch the reader's fault says why it refused, or is empty when it accepted.
        EXPECT_EQ(reading.root.has_value(), c.wellFormed) << reading.fault;
    }
}

TEST(PictureTest, EveryScheduleWithOnePreemptionDrawsAWellFormedPicture)
{
    // galmee is drawn with no lock and mutu with the whole-work lock.
    for (const auto& [program, placement] :
         {std::pair{"galmee", "none"}, std::pair{"mutu", "whole"}}) {
        const auto schedules = SchedulesUpToOnePreemption(Placement(placement));
        ExploreOptions options;
        options.maxPreemptions = 1;
        // The hand-built list must hold as many schedules as the explorer counts up to one
        // preemption, so none is skipped or counted twice.
        ASSERT_EQ(schedules.size(), Explore(SetupOf(placement), options).SchedulesUpTo(1))
            << program;
        // A stride of 10 or 1: one mode draws every tenth schedule, the other draws each one.
        constexpr std::size_t kEvery = LightOrFull<std::size_t>(10, 1);
        for (std::size_t i = 0; i < schedules.size(); i += kEvery) {
            const Schedule& schedule = schedules[i];
            SCOPED_TRACE(std::string(program) + ", " + Named(schedule));
            const Drawn drawn = Draw(Placement(placement), schedule);
            const auto reading = ReadXml(drawn.svg);
            ASSERT_TRUE(reading.root) << reading.fault;
            const XmlElement& svg = *reading.root;

            // An SVG 1.1 document of a size to read: the whole run on one
            // page, none of its text smaller than 10 px.
            EXPECT_EQ(svg.name, "svg");
            EXPECT_EQ(svg.Attribute("xmlns"), "http://www.w3.org/2000/svg");
            EXPECT_EQ(svg.Attribute("version"), "1.1");
            const auto titles = FindAll(svg, [](const XmlElement& e) { return e.name == "title"; });
            ASSERT_FALSE(titles.empty());
            // AllText gives back the unescaped text, so equality with kTitle shows &, < and quotes
            // were escaped and read back whole.
            EXPECT_EQ(titles.front()->AllText(), kTitle);
            const int width = Number(svg.Attribute("width"));
            const int height = Number(svg.Attribute("height"));
            // A viewBox equal to the declared size makes one user unit one pixel, which the
            // renderer test relies on when it compares the PNG size.
            EXPECT_EQ(svg.Attribute("viewBox"),
                      "0 0 " + std::to_string(width) + " " + std::to_string(height));
            EXPECT_LE(width, 1200);
            EXPECT_LE(height, 1600);
            for (const XmlElement* text :
                 FindAll(svg, [](const XmlElement& e) { return e.name == "text"; }))
                EXPECT_GE(Number(text->Attribute("font-size")), 10) << text->AllText();
            // No scripts, no embedded images and no href or xlink:href on any element, so the
            // picture draws from nothing outside itself.
            EXPECT_TRUE(FindAll(svg, [](const XmlElement& e) {
                            return e.name == "script" || e.name == "image" ||
                                e.Attribute("href").size() + e.Attribute("xlink:href").size() > 0;
                        }).empty());

            // The lanes, and a block for each stretch in its worker's lane.
            std::set<std::string> lanes;
            for (const XmlElement* lane : WithClass(svg, "lane"))
                lanes.insert(lane->Attribute("id") + ":" + lane->AllText());
            EXPECT_EQ(lanes, (std::set<std::string>{"lane-sort:sort", "lane-multiply:multiply"}));
            std::vector<std::string> stretches;
            const auto& events = drawn.traced.events;
            // A stretch starts at step 0 and wherever the thread changes; threads sort, sort,
            // multiply, sort give three stretches: sort, multiply, sort.
            for (std::size_t i = 0; i < events.size(); ++i)
                if (i == 0 || events[i].thread != events[i - 1].thread)
                    stretches.push_back(std::string("stretch ") + WorkerName(events[i].thread));
            std::vector<std::string> blocks;
            // The whole class attribute is compared, so each block must carry exactly "stretch
            // <worker>", in the run's order.
            for (const XmlElement* block : WithClass(svg, "stretch"))
                blocks.push_back(block->Attribute("class"));
            EXPECT_EQ(blocks, stretches);

            EXPECT_EQ(WithClass(svg, "preemption").size(), schedule.Preemptions());
            std::size_t waits = 0;
            // A wait whose until is not after its from draws no mark, so only waits of positive
            // length are counted.
            for (const LockWait& wait : drawn.traced.waits)
                waits += wait.until > wait.from ? 1 : 0;
            EXPECT_EQ(WithClass(svg, "lock-wait").size(), waits);

            // A mark for each cause, and for each step it names; those
            // marks follow one another down the page as the steps did.
            const auto marks = WithClass(svg, "cause");
            // The cause marks come in the same order as the causes, which lets the id check below
            // pair them by index.
            ASSERT_EQ(marks.size(), drawn.causes.size());
            for (std::size_t c = 0; c < drawn.causes.size(); ++c) {
                const Cause& cause = drawn.causes[c];
                EXPECT_EQ(marks[c]->Attribute("id"),
                          std::string("cause-") + PictureName(DamageOf(cause)));
                // The set drops a step named twice and orders them by index, so each mark is
                // checked once, in the order the steps were taken.
                std::set<std::size_t> steps(cause.steps.begin(), cause.steps.end());
                int above = -1;
                for (const std::size_t step : steps) {
                    // Step ids count from one: step 0 is marked "step-1".
                    const std::string id = "step-" + std::to_string(step + 1);
                    const auto mark =
                        FindAll(svg, [&](const XmlElement& e) { return e.Attribute("id") == id; });
                    ASSERT_EQ(mark.size(), 1u) << id;
                    // above starts at -1, so the first mark only needs a position; each later one
                    // must stand strictly lower than the one before.
                    EXPECT_GT(Top(*mark.front()), above) << id;
                    above = Top(*mark.front());
                }
            }
        }
    }
}

// The picture's caption tells each kind of damage in a run in the words of
// the text view, for the simplest schedule of each kind.
TEST(PictureTest, TheCaptionTellsEachCauseAsTheTextDoes)
{
    const auto schedules = SimplestOfEachKind();
    // One simplest schedule per kind, or some kind of damage never appears in the explored runs.
    ASSERT_EQ(schedules.size(), static_cast<std::size_t>(kDamageKinds));
    for (const auto& [kind, schedule] : schedules) {
        SCOPED_TRACE(DamageText(kind));
        const Drawn drawn = Draw(Placement("none"), schedule);
        const auto reading = ReadXml(drawn.svg);
        ASSERT_TRUE(reading.root) << reading.fault;
        const std::string text = Narrate(ArrayLesson(), schedule, drawn.traced, drawn.causes);
        for (const Damage damage : kAllDamage) {
            if (!drawn.traced.damage.Has(damage))
                continue;
            std::string caption;
            for (const XmlElement* line :
                 WithClass(*reading.root, "caption-" + PictureName(damage)))
                caption += (caption.empty() ? "" : " ") + line->text;
            // The text tells it on a line of its own, indented by two blanks.
            const std::size_t at = text.find("\n  " + caption + "\n");
            EXPECT_NE(at, std::string::npos) << caption << "\nnot in\n" << text;
            EXPECT_TRUE(caption.starts_with(DamageText(damage) + ": ")) << caption;
        }
    }
}

// The timeline's layout, as data: its rows take the run's steps in order,
// one after another, each in the block of its stretch; each step that a
// cause names has a row of its own; blocks follow one another down the
// page with the gap of a switch between them.
TEST(PictureTest, TheTimelineGivesEachStepARowInItsBlock)
{
    for (const auto& [kind, schedule] : SimplestOfEachKind()) {
        SCOPED_TRACE(DamageText(kind));
        const Drawn drawn = Draw(Placement("none"), schedule);
        // An arbitrary top offset, which the first block must start at exactly.
        constexpr int kTop = 100;
        const picture::Timeline timeline =
            picture::LayOutTimeline(ArrayLesson(), drawn.traced, drawn.causes, kTop);
        const auto& rows = timeline.rows;
        ASSERT_FALSE(rows.empty());
        // Together with the contiguity check below, the rows cover steps 0 through the last with
        // no gap or overlap.
        EXPECT_EQ(rows.front().first, 0u);
        EXPECT_EQ(rows.back().last + 1, drawn.traced.events.size());
        ASSERT_EQ(timeline.rowOf.size(), drawn.traced.events.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_LE(rows[r].first, rows[r].last);
            EXPECT_FALSE(rows[r].label.empty());
            if (r > 0) {
                EXPECT_EQ(rows[r].first, rows[r - 1].last + 1) << rows[r].label;
                // Each row starts at least a row height below the previous one, so rows never
                // overlap.
                EXPECT_GE(rows[r].top, rows[r - 1].top + picture::kRowHeight) << rows[r].label;
            }
            for (std::size_t step = rows[r].first; step <= rows[r].last; ++step)
                EXPECT_EQ(timeline.rowOf[step], r);
            ASSERT_LT(rows[r].stretch, timeline.blocks.size());
            const picture::Block& block = timeline.blocks[rows[r].stretch];
            EXPECT_GE(rows[r].first, block.stretch.first);
            EXPECT_LE(rows[r].last, block.stretch.last);
            // A row lies inside its block, below the block's header and above its bottom.
            EXPECT_GE(rows[r].top, block.top + picture::kBlockHeader);
            EXPECT_LE(rows[r].top + picture::kRowHeight, block.bottom);
        }
        for (const Cause& cause : drawn.causes)
            for (const std::size_t step : cause.steps) {
                const picture::Row& row = timeline.RowOf(step);
                // A named step gets a single-step row flagged as named, so it can be marked on its
                // own.
                EXPECT_TRUE(row.named && row.first == step && row.last == step) << row.label;
            }
        EXPECT_EQ(timeline.blocks.front().top, kTop);
        for (std::size_t b = 1; b < timeline.blocks.size(); ++b) {
            // Consecutive blocks are kSwitchGap apart, and the switch mark lies strictly inside
            // that gap.
            EXPECT_EQ(timeline.blocks[b].top, timeline.blocks[b - 1].bottom + picture::kSwitchGap);
            EXPECT_GT(timeline.blocks[b].switchY, timeline.blocks[b - 1].bottom);
            EXPECT_LT(timeline.blocks[b].switchY, timeline.blocks[b].top);
        }
        EXPECT_EQ(timeline.bottom, timeline.blocks.back().bottom);
    }
}

// The values of the output that show each kind of damage in the simplest
// schedule of that kind, as its story tells them.
TEST(PictureTest, TheOutputIsMarkedWhereTheDamageShows)
{
    // For the two line-order kinds the marked text is a line's heading, not a number; for a lost
    // value the same text is inserted twice.
    const std::vector<std::pair<Damage, std::vector<std::string>>> expected{
        {Damage::LineOrder, {"Array (Multiply): "}},
        {Damage::MixedLines, {"Array (Multiply): "}},
        {Damage::UnsortedDoubled, {"3133440"}},
        {Damage::SortedNotAscending, {"29760", "15744"}},
        {Damage::ValueLost, {"32768", "32768"}},
        {Damage::DoublingLost, {"345"}},
    };
    const auto simplest = SimplestOfEachKind();
    ASSERT_EQ(simplest.size(), expected.size());
    for (const auto& [kind, schedule] : simplest) {
        // A copy, for the lambdas below: clang 14 captures no structured binding.
        const Damage damage = kind;
        SCOPED_TRACE(DamageText(damage));
        const Drawn drawn = Draw(Placement("none"), schedule);
        // The first cause of this kind in the run; the assertion below requires one.
        const auto cause = std::find_if(drawn.causes.begin(), drawn.causes.end(),
                                        [&](const Cause& c) { return DamageOf(c) == damage; });
        ASSERT_NE(cause, drawn.causes.end());
        std::vector<std::string> shown;
        // WhereShown yields event indexes; each must be an insertion, whose textBegin and textEnd
        // delimit the text it put into the output.
        for (const std::size_t insertion : WhereShown(drawn.traced, *cause)) {
            const Event& event = drawn.traced.events[insertion];
            ASSERT_EQ(event.kind, Event::Insert);
            shown.push_back(
                drawn.traced.output.substr(event.textBegin, event.textEnd - event.textBegin));
        }
        const auto want = std::find_if(expected.begin(), expected.end(),
                                       [&](const auto& entry) { return entry.first == damage; });
        EXPECT_EQ(shown, want->second);

        const auto reading = ReadXml(drawn.svg);
        ASSERT_TRUE(reading.root) << reading.fault;
        // The picture must carry one element with the damage's class for each output value that
        // shows it.
        EXPECT_EQ(WithClass(*reading.root, std::string(PictureName(damage))).size(), shown.size());
    }
}

#ifdef HAVE_LIBPNG
// Decoded pixels, four bytes each (red, green, blue, alpha), row after row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<png_byte> rgba;
};

// Uses libpng's simplified API: begin reads the header, and asking for RGBA makes finish convert
// any source format to 8-bit RGBA.
std::optional<Image> ReadPng(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.string().c_str()) == 0)
        return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    Image read;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    // PNG_IMAGE_SIZE sizes the buffer for the chosen format; the row stride of 0 passed below
    // means rows are packed.
    read.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return read;
}

std::optional<std::filesystem::path> OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "";
    // Splits PATH at each ':' and tries program in each directory in turn; the <= bound lets the
    // last entry, which has no ':' after it, be tried.
    for (std::size_t at = 0; at <= directories.size();) {
        std::size_t end = directories.find(':', at);
        if (end == std::string::npos)
            end = directories.size();
        const std::filesystem::path candidate =
            std::filesystem::path(directories.substr(at, end - at)) / program;
        std::error_code error;
        // Empty entries are skipped rather than taken as the current directory; the error_code
        // keeps an unreadable directory from throwing; only regular-file status is checked, not
        // the execute bit.
        if (end > at && std::filesystem::is_regular_file(candidate, error))
            return candidate;
        at = end + 1;
    }
    return std::nullopt;
}
#endif

TEST(PictureTest, ARendererDrawsThePictureOfALostValue)
{
#ifdef _WIN32
    // Each build meets exactly one branch: a skip on Windows, a failure when libpng was missing at
    // configuration, a skip when no PNG decoder is linked, and otherwise the test itself.
    GTEST_SKIP() << "rsvg-convert, the renderer, is a Linux program, and Windows builds run their "
                    "tests under Wine";
#elif defined(LIBPNG_MISSING)
    FAIL() << "this build decodes no PNG: libpng was missing when it was configured (Debian: "
              "libpng-dev; tools/setup.sh installs it)";
#elif !defined(HAVE_LIBPNG)
    GTEST_SKIP() << "this build decodes no PNG: libpng is linked into the native Linux build only";
#else
    const auto renderer = OnPath("rsvg-convert");
    ASSERT_TRUE(renderer) << "rsvg-convert is not on the PATH (Debian: librsvg2-bin; "
                             "tools/setup.sh installs it)";

    const auto simplest = SimplestOfEachKind();
    const auto lost = std::find_if(simplest.begin(), simplest.end(), [](const auto& entry) {
        return entry.first == Damage::ValueLost;
    });
    ASSERT_NE(lost, simplest.end());
    const Drawn drawn = Draw(Placement("none"), lost->second);
    const testing_support::TempDir dir;
    const std::filesystem::path svg = dir.Write("lost-value.svg", drawn.svg);
    const std::filesystem::path png = dir.Path() / "lost-value.png";
    // Renders the lost-value picture to a PNG file in the temporary directory; a nonzero exit
    // reports the renderer's standard error.
    const auto rendered = testing_support::RunProgram(
        {*renderer, {"--format=png", "--output", png.string(), svg.string()}});
    ASSERT_EQ(rendered.exitStatus, 0) << rendered.standardError;
    const auto image = ReadPng(png);
    ASSERT_TRUE(image.has_value());

    const auto svgRoot = ReadXml(drawn.svg).root;
    ASSERT_TRUE(svgRoot);
    // The rendered image must have exactly the size the SVG declares.
    EXPECT_EQ(image->width, Number(svgRoot->Attribute("width")));
    EXPECT_EQ(image->height, Number(svgRoot->Attribute("height")));

    // Not blank: a good share of the pixels is drawn, in many colours,
    // among them the workers' and the lost value's own.
    std::size_t drawnPixels = 0;
    std::set<int> colours;
    // Each channel must lie within 24 of the target: 0x2c5aa0 gives (44, 90, 160), so a pixel (60,
    // 90, 160) counts and (70, 90, 160) does not.
    const auto near = [](const png_byte* pixel, int rgb) {
        const int want[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
        for (int k = 0; k < 3; ++k)
            if (std::abs(pixel[k] - want[k]) > 24)
                return false;
        return true;
    };
    std::size_t sortBlue = 0;
    std::size_t multiplyGreen = 0;
    std::size_t causeRed = 0;
    const std::size_t pixels = image->rgba.size() / 4;
    for (std::size_t p = 0; p < pixels; ++p) {
        const png_byte* pixel = &image->rgba[4 * p];
        // Every pixel must be fully opaque, so a picture without a painted background fails here.
        ASSERT_EQ(pixel[3], 255) << "the background is drawn, not transparent";
        // A pixel counts as drawn when any channel is below 235, that is, when it is not near
        // white.
        if (pixel[0] < 235 || pixel[1] < 235 || pixel[2] < 235)
            ++drawnPixels;
        // Colours are counted at four bits per channel, 4096 buckets; (0x2c, 0x5a, 0xa0) falls in
        // bucket 0x25a, so slight antialiasing shades do not inflate the count.
        colours.insert((pixel[0] >> 4) << 8 | (pixel[1] >> 4) << 4 | (pixel[2] >> 4));
        sortBlue += near(pixel, 0x2c5aa0) ? 1 : 0;
        multiplyGreen += near(pixel, 0x2e7d32) ? 1 : 0;
        causeRed += near(pixel, 0xd32f2f) ? 1 : 0;
    }
    // More than a tenth of the pixels drawn, at least 20 colour buckets, and enough pixels of each
    // of the three named colours to show their marks were drawn.
    EXPECT_GT(drawnPixels, pixels / 10);
    EXPECT_GE(colours.size(), 20u);
    EXPECT_GT(sortBlue, 500u);
    EXPECT_GT(multiplyGreen, 500u);
    EXPECT_GT(causeRed, 300u);
#endif
}

}  // namespace
