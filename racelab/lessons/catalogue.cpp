/*
 * Lists the lessons in course order and maps program names of the suite onto a lesson and one of
 * its variants. FindProgram and VariantFor resolve what a command names. ProgramNames and
 * NotAProgram turn the same walk over the lessons into a sentence. Everything goes through
 * Lessons(), whose array is built once.
 */
#include "lessons/catalogue.h"

#include <array>

#include "lessons/array/array_lesson.h"
#include "lessons/buffer/buffer_lesson.h"
#include "lessons/transfers/transfers_lesson.h"
#include "lessons/withdrawals/withdrawals_lesson.h"

namespace racelab {

std::span<const Lesson* const> Lessons()
{
    // The order of a course: a lock at all, its order, how much it holds,
    // and waiting under it.
    static const std::array<const Lesson*, 4> lessons{
        &array_lesson::TheLesson(), &transfers_lesson::TheLesson(),
        &withdrawals_lesson::TheLesson(), &buffer_lesson::TheLesson()};
    return lessons;
}

ProgramOf FindProgram(std::string_view program)
{
    // The first lesson that has a variant with this program name wins; an unknown name gives an
    // empty ProgramOf.
    for (const Lesson* lesson : Lessons())
        if (const Variant* variant = lesson->ProgramVariant(program))
            return {lesson, variant};
    return {};
}

std::string ProgramNames(std::string_view between, std::string_view last)
{
    // Each lesson's reference program first, as the lessons list them.
    std::vector<std::string_view> names;
    for (const Lesson* lesson : Lessons()) {
        names.push_back(lesson->Reference().program);
        // Skipping the reference keeps it from being listed twice, and skipping variants without a
        // program keeps them out of the list.
        for (const Variant& variant : lesson->Variants())
            if (!variant.program.empty() && &variant != &lesson->Reference())
                names.push_back(variant.program);
    }
    std::string text;
    // Example: names a, b and c with between ", " and last " and " give "a, b and c"; a single
    // name stands alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0                      ? ""
                                : i + 1 == names.size() ? last
                                                        : between) +
            std::string(names[i]);
    return text;
}

std::string NotAProgram(std::string_view name)
{
    return std::string(name) + " is not a program of the suite; the programs are " +
        ProgramNames(", ", " and ");
}

const Variant* VariantFor(const ProgramOf& program, std::string_view variant)
{
    // A program that FindProgram did not find has no lesson, so no variant can be named in it.
    if (program.lesson == nullptr)
        return nullptr;
    return variant.empty() ? program.variant : program.lesson->FindVariant(variant);
}

}  // namespace racelab
