#include "Plan.h"

#include "CaseFolding.h"
#include "CompanionFile.h"
#include "Errors.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "OutputNames.h"
#include "SizeProbe.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

namespace pelmaro::cli {

namespace {

// The names under which the file system knows a path: its folder's identity
// with the file name, and the file's own identity when it exists.
struct FileKeys {
    std::string entry;
    std::string foldedEntry; // the file name in one letter case, for mask files
    std::string file;        // "" when there is no such file yet
};

FileKeys keysOf(const std::string& path) {
    const std::string name = fileNameOf(path);
    std::string folder = fs::parentFolderOf(fs::absolutePathOf(path));
    if (const std::string identity = fs::identityOf(folder); !identity.empty())
        folder = identity;
    const std::string folded = folder + '/' + caseFolded(name);
    // Where names are one in any letter case, "Logo.RAW" and "logo.raw" are
    // one file before either exists.
    return {fs::namesIgnoreLetterCase() ? folded : folder + '/' + name, folded,
            fs::identityOf(path)};
}

// Whether a RAW input is longer than its pixel plane: its mask plane is then
// written as a mask picture beside its picture.
bool hasMaskPlane(const std::string& path, const ConvertOptions& options) {
    const ImageSize size = rawInputSize(path, options);
    const std::int64_t pixelBytes = 2 * std::int64_t(size.width) * size.height;
    return fs::statusOf(path).length > pixelBytes;
}

// Every output of an input, with its C names.
void planOutputs(InputPlan& plan, const ConvertOptions& options) {
    const std::string& path = plan.input;
    const std::string output = outputPathForFormat(path, options);
    if (isCFormat(options.format)) {
        plan.cNames = csource::cNamesOf(path, options.cName);
        plan.outputs = {{OutputKind::CHeader, output}};
        if (const std::string source = cSourcePathOf(path, options); !source.empty())
            plan.outputs.push_back({OutputKind::CSource, source});
    } else if (!isRawInput(path)) {
        plan.outputs = {{OutputKind::Raw, output}};
    } else {
        const bool png = options.format == PictureFormat::Png;
        plan.outputs = {{png ? OutputKind::Png : OutputKind::Bmp, output}};
        if (!options.noMask && hasMaskPlane(path, options))
            plan.outputs.push_back(
                {png ? OutputKind::PngMask : OutputKind::BmpMask, maskOutputPathOf(output)});
    }
}

InputPlan planInput(const std::string& path, const ConvertOptions& options,
                    CompanionFinder& companions) {
    InputPlan plan;
    plan.input = path;
    try {
        planOutputs(plan, options);
        if (!isRawInput(path)) {
            plan.looksForMask = !options.noMask;
            if (!options.noMask)
                plan.maskFile = companions.find(maskInputNameOf(path));
        }
    } catch (const Error& error) {
        plan.refusal = error.message();
        plan.outputs.clear();
    }
    return plan;
}

using Table = std::unordered_multimap<std::string, std::size_t>;

} // namespace

bool isRawInput(const std::string& path) {
    return hasExtension(path, ".RAW");
}

std::string outputPathForFormat(const std::string& source, const ConvertOptions& options) {
    if (isCFormat(options.format))
        return headerOutputPathOf(source, csource::cNamesOf(source, options.cName).identifier,
                                  options.outputFolder);
    std::string extension = "RAW";
    if (isRawInput(source))
        extension = options.format == PictureFormat::Png ? "PNG" : "BMP";
    return outputPathOf(source, extension, options.outputFolder);
}

std::string cSourcePathOf(const std::string& source, const ConvertOptions& options) {
    if (options.format != PictureFormat::C)
        return {};
    std::string header = outputPathForFormat(source, options);
    header.back() = 'c';
    return header;
}

ImageSize rawInputSize(const std::string& path, const ConvertOptions& options) {
    if (options.size)
        return *options.size;
    const ImageSize size = parseSizeTextLeniently(
        probeImageSize(fileNameOf(path), path, /*sizeFromFileName=*/true).sizeText);
    if (size.width <= 0 || size.height <= 0)
        throw Error("size unknown: give --size WxH or name the file like logo(176x220).raw");
    return size;
}

std::string InputPlan::pathOf(OutputKind kind) const {
    for (const PlannedOutput& output : outputs)
        if (output.kind == kind)
            return output.path;
    return {};
}

std::vector<InputPlan> planCall(const std::vector<std::string>& files,
                                const ConvertOptions& options) {
    std::vector<InputPlan> plans;
    plans.reserve(files.size());
    CompanionFinder companions; // each folder listed once for the whole call
    for (const std::string& file : files)
        plans.push_back(planInput(file, options, companions));

    // Who writes and who reads each file, by every key it has.
    Table writers;
    Table inputs;
    Table maskFiles;
    Table maskNames; // folded: a mask is found ignoring case
    const auto add = [](Table& table, const FileKeys& keys, std::size_t input) {
        table.emplace(keys.entry, input);
        if (!keys.file.empty())
            table.emplace(keys.file, input);
    };
    std::vector<std::vector<FileKeys>> outputKeys(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const InputPlan& plan = plans[i];
        add(inputs, keysOf(plan.input), i); // no input is ever written over by another
        if (!plan.refusal.empty())
            continue;
        for (const PlannedOutput& output : plan.outputs) {
            outputKeys[i].push_back(keysOf(output.path));
            add(writers, outputKeys[i].back(), i);
        }
        if (!plan.maskFile.empty())
            add(maskFiles, keysOf(plan.maskFile), i);
        if (plan.looksForMask)
            maskNames.emplace(keysOf(maskInputNameOf(plan.input)).foldedEntry, i);
    }

    // Another input than `self` under `key`: the one entered last, as a
    // multi-hash finds it first.
    const auto other = [](const Table& table, const std::string& key,
                          std::size_t self) -> std::optional<std::size_t> {
        if (key.empty())
            return std::nullopt;
        std::optional<std::size_t> found;
        const auto [first, last] = table.equal_range(key);
        for (auto it = first; it != last; ++it)
            if (it->second != self && (!found || it->second > *found))
                found = it->second;
        return found;
    };
    std::vector<std::string> refusals(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (std::size_t k = 0; k < outputKeys[i].size() && refusals[i].empty(); ++k) {
            const FileKeys& keys = outputKeys[i][k];
            const std::string& output = plans[i].outputs[k].path;
            const auto meets = [&](const Table& table) {
                const std::optional<std::size_t> j = other(table, keys.entry, i);
                return j ? j : other(table, keys.file, i);
            };
            const auto quoted = [](const std::string& text) { return '"' + text + '"'; };
            std::optional<std::size_t> j;
            if ((j = meets(writers)))
                refusals[i] = "would write " + quoted(output) + ", which " + quoted(files[*j]) +
                              " writes too";
            else if ((j = meets(inputs)))
                refusals[i] = "would overwrite " + quoted(output) + ", an input of this run";
            else if ((j = meets(maskFiles)))
                refusals[i] =
                    "would overwrite " + quoted(output) + ", the mask file of " + quoted(files[*j]);
            else if ((j = other(maskNames, keys.foldedEntry, i)))
                refusals[i] = "would write " + quoted(output) + ", which " + quoted(files[*j]) +
                              " would take as its mask file";
        }
    }
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (!refusals[i].empty()) {
            plans[i].refusal = refusals[i];
            plans[i].outputs.clear();
        }

    // The arrays of C headers that one firmware may include together: two
    // inputs of one identifier are both refused, each naming the other, also
    // when the two differ in letter case alone (their <ID>_WIDTH macros would
    // be one), so that the order of the inputs changes nothing.
    if (isCFormat(options.format)) {
        std::map<std::string, std::vector<std::size_t>> holders; // by the macro prefix
        for (std::size_t i = 0; i < files.size(); ++i)
            if (plans[i].refusal.empty())
                holders[plans[i].cNames.macroPrefix].push_back(i);
        for (const auto& [key, group] : holders) {
            if (group.size() < 2)
                continue;
            for (const std::size_t i : group) {
                const std::size_t j = group[i == group[0] ? 1 : 0];
                const std::string& identifier = plans[i].cNames.identifier;
                const std::string& other = plans[j].cNames.identifier;
                plans[i].refusal =
                    other == identifier
                        ? "would reuse the identifier \"" + identifier + "\" of \"" + files[j] + '"'
                        : "its identifier \"" + identifier +
                              "\" differs only in letter case from \"" + other + "\" of \"" +
                              files[j] + '"';
                plans[i].outputs.clear();
            }
        }
    }
    return plans;
}

std::string fileOfPlans(const std::vector<InputPlan>& plans, const std::string& path) {
    const FileKeys wanted = keysOf(path);
    const auto same = [&wanted](const std::string& file) {
        const FileKeys keys = keysOf(file);
        return keys.entry == wanted.entry || (!keys.file.empty() && keys.file == wanted.file);
    };
    for (const InputPlan& plan : plans) {
        std::vector<std::string> files{plan.input, plan.maskFile};
        for (const PlannedOutput& output : plan.outputs)
            files.push_back(output.path);
        for (const std::string& file : files)
            if (!file.empty() && same(file))
                return file;
    }
    return {};
}

} // namespace pelmaro::cli
