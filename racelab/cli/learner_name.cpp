/*
 * Keeps the learner's name in a file named "name" in the settings folder, reads it back, and asks
 * for it at the terminal. Each name read passes through ReceiptName.
 */
#include "cli/learner_name.h"

#include <fstream>
#include <iterator>

#include "cli/picture_files.h"
#include "cli/report.h"
#include "console.h"
#include "launch/launch.h"
#include "receipts/receipt.h"

namespace racelab {

namespace {

std::filesystem::path NameFile()
{
    const std::filesystem::path folder = SettingsFolder();
    // An empty folder gives an empty path, which KeptName takes as no name and KeepName as nowhere
    // to keep it.
    return folder.empty() ? folder : folder / "name";
}

}  // namespace

std::string KeptName()
{
    const std::filesystem::path file = NameFile();
    if (file.empty())
        return {};
    std::ifstream in(file, std::ios::binary);
    // A name longer than a receipt carries was not written by racelab.
    std::string text(kLongestName * 2, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ReceiptName(text.substr(0, text.find_first_of("\r\n")));
}

std::optional<std::string> KeepName(const std::string& name)
{
    const std::filesystem::path file = NameFile();
    if (file.empty())
        return "there is no folder to keep it in (set HOME, or APPDATA on Windows)";
    std::error_code error;
    // The settings folder is made if missing; a failure is returned as a sentence and nothing is
    // written.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return "cannot make " + file.parent_path().string() + ": " + error.message();
    return WriteFile(file.string(), name + "\n");
}

std::string AskName()
{
    Say("Your name, for the receipts of the challenges you win (kept for next time): ");
    runtime::cout.Flush();
    // A name cut inside a character loses only that character.
    return ReceiptName(ReadTypedLine(4 * kLongestName));
}

}  // namespace racelab
