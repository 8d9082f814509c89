#include "Plan.h"

#include "CompanionFile.h"
#include "Errors.h"
#include "FileConversion.h"
#include "OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <optional>
#include <sys/stat.h>

namespace pelmaro::cli {

namespace {

// The names under which the file system knows a path: its folder's identity
// with the file name, and the file's own identity when it exists.
struct FileKeys {
    QString entry;
    QString foldedEntry; // the file name in one letter case, for mask files
    QString file;        // "" when there is no such file yet
};

FileKeys keysOf(const QString& path) {
    const QFileInfo info(path);
    struct stat status {};
    QString folder = QDir::cleanPath(info.absolutePath());
    if (::stat(QFile::encodeName(folder).constData(), &status) == 0)
        folder = QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
    FileKeys keys{folder + u'/' + info.fileName(),
                  folder + u'/' + info.fileName().toCaseFolded(), {}};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        keys.file = QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
    return keys;
}

// The outputs of a RAW input: its picture, and a mask picture when the file
// is longer than its pixel plane.
QStringList rawOutputs(const QString& path, const ConvertOptions& options) {
    const QString picture = outputPathOf(path, options);
    if (isCFormat(options.format) || options.noMask)
        return {picture};
    const ImageSize size = rawInputSize(path, options);
    const qint64 pixelBytes = 2 * qint64(size.width) * size.height;
    if (QFileInfo(path).size() <= pixelBytes)
        return {picture};
    return {picture, QString::fromStdString(maskOutputPathOf(picture.toStdString()))};
}

InputPlan planInput(const QString& path, const ConvertOptions& options,
                    CompanionFinder& companions) {
    InputPlan plan;
    plan.input = path;
    try {
        const QString cSource = cSourcePathOf(path, options);
        if (isRawInput(path)) {
            plan.outputs = rawOutputs(path, options);
        } else {
            plan.outputs = {outputPathOf(path, options)};
            plan.looksForMask = !options.noMask;
            if (!options.noMask)
                plan.maskFile = QString::fromStdString(
                    companions.find(maskInputNameOf(path.toStdString())));
        }
        if (!cSource.isEmpty())
            plan.outputs << cSource;
    } catch (const Error& error) {
        plan.refusal = QString::fromStdString(error.message());
        plan.outputs.clear();
    }
    return plan;
}

} // namespace

std::vector<InputPlan> planCall(const QStringList& files, const ConvertOptions& options) {
    std::vector<InputPlan> plans;
    plans.reserve(static_cast<std::size_t>(files.size()));
    CompanionFinder companions; // each folder listed once for the whole call
    for (const QString& file : files)
        plans.push_back(planInput(file, options, companions));

    // Who writes and who reads each file, by every key it has.
    QMultiHash<QString, std::size_t> writers;
    QMultiHash<QString, std::size_t> inputs;
    QMultiHash<QString, std::size_t> maskFiles;
    QMultiHash<QString, std::size_t> maskNames; // folded: a mask is found ignoring case
    const auto add = [](QMultiHash<QString, std::size_t>& table, const FileKeys& keys,
                        std::size_t input) {
        table.insert(keys.entry, input);
        if (!keys.file.isEmpty())
            table.insert(keys.file, input);
    };
    std::vector<std::vector<FileKeys>> outputKeys(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const InputPlan& plan = plans[i];
        add(inputs, keysOf(plan.input), i); // no input is ever written over by another
        if (!plan.refusal.isEmpty())
            continue;
        for (const QString& output : plan.outputs) {
            outputKeys[i].push_back(keysOf(output));
            add(writers, outputKeys[i].back(), i);
        }
        if (!plan.maskFile.isEmpty())
            add(maskFiles, keysOf(plan.maskFile), i);
        if (plan.looksForMask)
            maskNames.insert(keysOf(QString::fromStdString(maskInputNameOf(plan.input.toStdString()))).foldedEntry, i);
    }

    const auto other = [](const QMultiHash<QString, std::size_t>& table, const QString& key,
                          std::size_t self) -> std::optional<std::size_t> {
        if (key.isEmpty())
            return std::nullopt;
        for (auto it = table.constFind(key); it != table.cend() && it.key() == key; ++it)
            if (it.value() != self)
                return it.value();
        return std::nullopt;
    };
    std::vector<QString> refusals(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (std::size_t k = 0; k < outputKeys[i].size() && refusals[i].isEmpty(); ++k) {
            const FileKeys& keys = outputKeys[i][k];
            const QString& output = plans[i].outputs[k];
            const auto meets = [&](const QMultiHash<QString, std::size_t>& table) {
                const std::optional<std::size_t> j = other(table, keys.entry, i);
                return j ? j : other(table, keys.file, i);
            };
            std::optional<std::size_t> j;
            if ((j = meets(writers)))
                refusals[i] = QStringLiteral("would write \"%1\", which \"%2\" writes too")
                                  .arg(output, files[qsizetype(*j)]);
            else if ((j = meets(inputs)))
                refusals[i] =
                    QStringLiteral("would overwrite \"%1\", an input of this run").arg(output);
            else if ((j = meets(maskFiles)))
                refusals[i] = QStringLiteral("would overwrite \"%1\", the mask file of \"%2\"")
                                  .arg(output, files[qsizetype(*j)]);
            else if ((j = other(maskNames, keys.foldedEntry, i)))
                refusals[i] =
                    QStringLiteral("would write \"%1\", which \"%2\" would take as its mask file")
                        .arg(output, files[qsizetype(*j)]);
        }
    }
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (!refusals[i].isEmpty()) {
            plans[i].refusal = refusals[i];
            plans[i].outputs.clear();
        }

    // The arrays of C headers that one firmware may include together: the
    // later of two inputs of one identifier is refused, also when the two
    // differ in letter case alone (their <ID>_WIDTH macros would be one).
    if (isCFormat(options.format)) {
        QHash<QString, qsizetype> identifiers; // by the identifier in upper case
        for (qsizetype i = 0; i < files.size(); ++i) {
            InputPlan& plan = plans[std::size_t(i)];
            if (!plan.refusal.isEmpty())
                continue;
            const QString identifier = cIdentifierOf(files[i], options);
            const auto taken = identifiers.constFind(identifier.toUpper());
            if (taken == identifiers.cend()) {
                identifiers.insert(identifier.toUpper(), i);
                continue;
            }
            const QString other = cIdentifierOf(files[*taken], options);
            plan.refusal =
                other == identifier
                    ? QStringLiteral("would reuse the identifier \"%1\" of \"%2\"")
                          .arg(identifier, files[*taken])
                    : QStringLiteral("its identifier \"%1\" differs only in letter case from "
                                     "\"%2\" of \"%3\"")
                          .arg(identifier, other, files[*taken]);
            plan.outputs.clear();
        }
    }
    return plans;
}

QString fileOfPlans(const std::vector<InputPlan>& plans, const QString& path) {
    const FileKeys wanted = keysOf(path);
    const auto same = [&wanted](const QString& file) {
        const FileKeys keys = keysOf(file);
        return keys.entry == wanted.entry || (!keys.file.isEmpty() && keys.file == wanted.file);
    };
    for (const InputPlan& plan : plans) {
        for (const QString& file : QStringList{plan.input, plan.maskFile} + plan.outputs)
            if (!file.isEmpty() && same(file))
                return file;
    }
    return {};
}

} // namespace pelmaro::cli
