/*
 * Writes a won game as a receipt and reads a receipt back. A receipt is the mark and version, then
 * lesson, program, variant, challenge, schedule and the name in base 32, all joined by dots, and
 * last a seven-digit base-32 check over everything before it. ReadReceipt tests version, field
 * count and check before it decodes the name, then looks up the lesson's parts and reads the
 * schedule last.
 */
#include "receipts/receipt.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "game/game.h"
#include "lessons/catalogue.h"

namespace racelab {

namespace {

// Base 32 without the letters that read as digits (i, l, o) or that words
// are made of too easily (u): a name in it is letters and digits only.
constexpr std::string_view kBase32 = "0123456789abcdefghjkmnpqrstvwxyz";
// A receipt far longer than any that racelab writes is refused unread.
constexpr std::size_t kLongestReceipt = 4096;
// Enough for any run of the lessons, and few enough that a replay is quick.
constexpr std::size_t kMostSwitches = 1000;
constexpr std::size_t kCheckDigits = 7;  // 35 bits hold the 32 of the check

// A table-driven CRC over the text's bytes; the table is built once, on the first call, by the
// static's initializer.
std::uint32_t Crc32(std::string_view text)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1U) != 0 ? 0xEDB88320U ^ (value >> 1U) : value >> 1U;
            entries[i] = value;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : text)
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFFU] ^ (crc >> 8U);
    return ~crc;
}

std::string CheckOf(std::string_view text)
{
    const std::uint32_t crc = Crc32(text);
    // Seven digits of five bits each, most significant first. The first digit takes only the top 2
    // bits of the 32, so it is always 0 to 3.
    std::string digits(kCheckDigits, '0');
    for (std::size_t i = 0; i < kCheckDigits; ++i)
        digits[kCheckDigits - 1 - i] = kBase32[(crc >> (5 * i)) & 31U];
    return digits;
}

// Packs bits most significant first, five to a digit, and pads the last digit with zero bits: the
// single byte 0xFF gives zw.
std::string Base32(std::string_view bytes)
{
    std::string text;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8U) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text += kBase32[(buffer >> static_cast<unsigned>(bits)) & 31U];
        }
    }
    if (bits > 0)
        text += kBase32[(buffer << static_cast<unsigned>(5 - bits)) & 31U];
    return text;
}

// The bytes that Base32 wrote; none when the text is not what it writes
// (a digit that is none, or bits left over that are not zero).
std::optional<std::string> FromBase32(std::string_view text)
{
    std::string bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = kBase32.find(c);
        if (digit == std::string_view::npos)
            return std::nullopt;
        buffer = (buffer << 5U) | static_cast<std::uint32_t>(digit);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU);
        }
    }
    // Fewer than five bits may be left over, and they must be zero, as Base32's padding is. So zw
    // decodes to the byte 0xFF, while zx leaves a 1 bit and is refused.
    if (bits >= 5 || (buffer & ((1U << static_cast<unsigned>(bits)) - 1U)) != 0)
        return std::nullopt;
    return bytes;
}

// Splits on every dot and keeps empty fields, so a..b gives a, an empty field and b. A text with
// no dot gives one field, so fields[0] always exists.
std::vector<std::string_view> Fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        fields.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos)
            return fields;
        start = dot + 1;
    }
}

// Reads plain decimal of 1 to `most` digits, with no sign, no space and nothing after. Leading
// zeros are taken, so 007 reads as 7.
std::optional<std::uint32_t> Number(std::string_view digits, std::size_t most)
{
    std::uint32_t number = 0;
    if (digits.empty() || digits.size() > most)
        return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

std::string ScheduleField(const Schedule& schedule)
{
    // The schedule is written as the first thread, then step t thread for each switch: first 0
    // with switches at 5 to 1 and at 9 to 0 gives 0-5t1-9t0.
    std::string text = std::to_string(schedule.first);
    for (const Switch& at : schedule.switches)
        text += '-' + std::to_string(at.step) + 't' + std::to_string(at.to);
    return text;
}

std::optional<Schedule> ReadScheduleField(std::string_view text, std::size_t threads)
{
    const auto thread = [threads](std::string_view digits) -> std::optional<ThreadId> {
        const auto number = Number(digits, 2);
        if (!number || *number >= threads)
            return std::nullopt;
        return static_cast<ThreadId>(*number);
    };
    Schedule schedule;
    std::size_t dash = text.find('-');
    const auto first = thread(text.substr(0, dash));
    if (!first)
        return std::nullopt;
    schedule.first = *first;
    while (dash != std::string_view::npos) {
        const std::size_t start = dash + 1;
        dash = text.find('-', start);
        const std::string_view item = text.substr(start, dash - start);
        const std::size_t t = item.find('t');
        // An item without a t is refused; this includes the empty item after a trailing dash. A
        // schedule with more than kMostSwitches switches is refused too.
        if (t == std::string_view::npos || schedule.switches.size() == kMostSwitches)
            return std::nullopt;
        const auto step = Number(item.substr(0, t), 7);
        const auto to = thread(item.substr(t + 1));
        // Steps of at most seven digits must rise strictly, so 0-5t1-5t0 is refused at its second
        // switch.
        if (!step || !to || (!schedule.switches.empty() && *step <= schedule.switches.back().step))
            return std::nullopt;
        schedule.switches.push_back({*step, *to, true});
    }
    return schedule;
}

const Lesson* LessonNamed(std::string_view name)
{
    for (const Lesson* lesson : Lessons())
        if (lesson->Name() == name)
            return lesson;
    return nullptr;
}

ReceiptRead Problem(ReceiptRead read, ReceiptRead::Problem problem, std::string why)
{
    read.problem = problem;
    read.why = std::move(why);
    return read;
}

}  // namespace

// Keeps only whole, well-formed UTF-8 characters, skipping a stray byte at a time, and then drops
// control characters. What remains, up to kLongestName bytes, is trimmed of spaces at both ends.
std::string ReceiptName(std::string_view typed)
{
    std::string name;
    for (std::size_t at = 0; at < typed.size();) {
        const auto lead = static_cast<unsigned char>(typed[at]);
        // Lead bytes 0x80 to 0xC1, and 0xF5 and above, start no form taken here. They get length 0
        // and are skipped one byte at a time.
        const std::size_t length = lead < 0x80 ? 1
            : lead >= 0xC2 && lead < 0xE0      ? 2
            : lead >= 0xE0 && lead < 0xF0      ? 3
            : lead >= 0xF0 && lead < 0xF5      ? 4
                                               : 0;
        bool whole = length > 0 && at + length <= typed.size();
        for (std::size_t i = 1; whole && i < length; ++i)
            whole = (static_cast<unsigned char>(typed[at + i]) & 0xC0U) == 0x80U;
        if (!whole) {
            ++at;
            continue;
        }
        const std::string_view character = typed.substr(at, length);
        at += length;
        // Overlong forms, surrogates and code points past U+10FFFF.
        const auto second = length > 1 ? static_cast<unsigned char>(character[1]) : 0U;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            continue;
        if (length == 1 && (lead < 0x20 || lead == 0x7F))
            continue;
        if (length == 2 && lead == 0xC2 && second < 0xA0)  // C1 controls
            continue;
        // Stops at the first character that does not fit whole, so a name is never cut inside a
        // character. A shorter character further on is not taken either.
        if (name.size() + length > kLongestName)
            break;
        name += character;
    }
    const std::size_t begin = name.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    // Two spaces, Ana, a tab and a space give Ana: the tab is dropped as a control, then the
    // spaces are trimmed.
    return name.substr(begin, name.find_last_not_of(' ') - begin + 1);
}

std::string FormatReceipt(const Receipt& receipt)
{
    // The check is taken over the whole text written so far, mark and version included, and is
    // appended as the last field.
    std::string text = std::string(kReceiptMark) + std::to_string(kReceiptVersion);
    for (const std::string& field :
         {receipt.lesson, receipt.program, receipt.variant, receipt.challenge,
          ScheduleField(receipt.schedule), Base32(receipt.name)})
        text += '.' + field;
    return text + '.' + CheckOf(text);
}

std::optional<Receipt> ReceiptOfWin(const Game& game, std::string_view name)
{
    const std::string kept = ReceiptName(name);
    if (!game.Won() || kept.empty())
        return std::nullopt;
    const Lesson& lesson = game.Played();
    return Receipt{kept,
                   std::string(lesson.Name()),
                   game.Program(),
                   std::string(game.PlayedVariant().name),
                   lesson.Kind(game.ChallengeKind()).picture,
                   game.Made()};
}

ReceiptRead ReadReceipt(std::string_view given)
{
    using enum ReceiptRead::Problem;
    ReceiptRead read;
    if (given.size() > kLongestReceipt)
        return Problem(read, Damaged, "it is longer than any receipt: more was pasted into it");
    std::string text(given);
    // Case is folded before anything is compared, and the check is computed over the folded text.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::vector<std::string_view> fields = Fields(text);
    const std::string_view version =
        fields[0].substr(std::min(kReceiptMark.size(), fields[0].size()));
    const auto number = Number(version, 4);
    if (!fields[0].starts_with(kReceiptMark) || !number)
        return Problem(read, Damaged, "it does not begin as a receipt does (racelab1.)");
    // The version is judged before the field count, so a receipt of another version gets this
    // message whatever its layout.
    if (*number != kReceiptVersion)
        return Problem(read, OtherVersion,
                       "it is a receipt of version " + std::to_string(*number) +
                           ", and this racelab reads version " + std::to_string(kReceiptVersion) +
                           ": check it with the racelab that made it");
    constexpr std::size_t kFields = 8;
    if (fields.size() < kFields)
        return Problem(read, Damaged, "it lacks fields: it was cut");
    if (fields.size() > kFields)
        return Problem(read, Damaged, "it has more fields than a receipt: it was edited");
    // The last dot comes just before field 7, so the check is compared with CheckOf of everything
    // before it, as FormatReceipt computed it.
    const std::size_t lastDot = text.rfind('.');
    if (fields[7] != CheckOf(std::string_view(text).substr(0, lastDot)))
        return Problem(read, Damaged, "its check does not match: it was edited or cut");

    Receipt& receipt = read.receipt;
    const auto name = FromBase32(fields[6]);
    // These fields are set before the name is judged, so a read refused from here on still carries
    // them.
    receipt.lesson = fields[1];
    receipt.program = fields[2];
    receipt.variant = fields[3];
    receipt.challenge = fields[4];
    // The decoded name must be non-empty and one that ReceiptName leaves unchanged.
    if (!name || name->empty() || ReceiptName(*name) != *name)
        return Problem(read, Damaged, "its name is not one that racelab writes");
    receipt.name = *name;
    const Lesson* lesson = LessonNamed(receipt.lesson);
    if (lesson == nullptr)
        return Problem(read, Unknown, "this racelab has no lesson " + receipt.lesson);
    const ProgramOf program = FindProgram(receipt.program);
    // The program must belong to this very lesson; existing in some other lesson is not enough.
    if (program.lesson != lesson)
        return Problem(read, Unknown,
                       "the " + receipt.lesson + " lesson has no program " + receipt.program);
    if (lesson->FindVariant(receipt.variant) == nullptr)
        return Problem(read, Unknown,
                       "the " + receipt.lesson + " lesson has no variant " + receipt.variant);
    if (!lesson->KindNamed(receipt.challenge))
        return Problem(read, Unknown,
                       "the " + receipt.lesson + " lesson has no challenge " + receipt.challenge);
    // The schedule is read last because its bound on thread numbers comes from the lesson found
    // above.
    const auto schedule = ReadScheduleField(fields[5], lesson->Threads().size());
    if (!schedule)
        return Problem(read, Damaged, "its schedule is not one that racelab writes");
    receipt.schedule = *schedule;
    return read;
}

}  // namespace racelab
