/*
 * Turns the plans of a call into the text of one make rule and writes it to the dependency file. A
 * first pass over the plans gathers the outputs and the folders written to; a second gathers the
 * prerequisites and needs that folder set complete. Folders are compared by canonical name, but
 * paths go into the rule as the plans spell them, escaped.
 */
#include "DepFile.h"

#include "FileSystem.h"
#include "Files.h"

#include <algorithm>
#include <set>

namespace pelmaro::cli {

namespace {

// Whether the path begins with a drive ("C:/dir", "c:name", "C:"), whose colon
// would end the rule's targets unless escaped.
bool hasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string escaped(const std::string& path) {
    std::string text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
#ifdef _WIN32
        if (c == '\\') { // Windows takes both; make and Ninja read "\\" as an escape
            text += '/';
            continue;
        }
#endif
        if (c == ' ' || c == '#' || (i == 1 && hasDrive(path)))
            text += '\\';
        else if (c == '$')
            text += '$';
        text += c;
    }
    return text;
}

// The folder as the file system sees it, for comparing two names of it.
std::string canonicalFolderOf(const std::string& path) {
    std::string folder;
    // A folder that can't be resolved is compared by its absolute path instead, so the lookup
    // never stops the run.
    if (fs::canonicalPath(fs::parentFolderOf(path), folder) != 0)
        folder = fs::absolutePathOf(fs::parentFolderOf(path));
    return folder;
}

// Keeps first-seen order, which a set would lose. Paths are compared as text, so two spellings of
// one file both stay.
void addOnce(std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end())
        list.push_back(path);
}

} // namespace

std::string dependencyRules(const std::vector<InputPlan>& plans, const std::string& depFile) {
    std::vector<std::string> outputs;
    // Starts with the dependency file's own folder, as writing that file changes the folder's time
    // too.
    std::set<std::string> writtenFolders{canonicalFolderOf(depFile)};
    for (const InputPlan& plan : plans) {
        for (const PlannedOutput& output : plan.outputs) {
            addOnce(outputs, output.path);
            writtenFolders.insert(canonicalFolderOf(output.path));
        }
    }
    std::vector<std::string> files; // inputs and mask files
    std::vector<std::string> folders;
    for (const InputPlan& plan : plans) {
        addOnce(files, plan.input);
        if (!plan.maskFile.empty())
            addOnce(files, plan.maskFile);
        if (plan.looksForMask && !writtenFolders.contains(canonicalFolderOf(plan.input)))
            addOnce(folders, fs::parentFolderOf(plan.input));
    }

    std::string text;
    for (const std::string& output : outputs)
        text += (text.empty() ? "" : " \\\n ") + escaped(output);
    text += ':';
    for (const std::string& prerequisite : files)
        text += " \\\n " + escaped(prerequisite);
    for (const std::string& prerequisite : folders)
        text += " \\\n " + escaped(prerequisite);
    text += '\n';
    // Folders get no such rule, only inputs and mask files.
    for (const std::string& file : files)
        text += '\n' + escaped(file) + ":\n";
    return text;
}

void writeDependencyFile(const std::vector<InputPlan>& plans, const std::string& depFile) {
    const std::string text = dependencyRules(plans, depFile);
    AtomicFileWriter writer(depFile, WriteErrors::System);
    writer.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    writer.commit();
}

} // namespace pelmaro::cli
