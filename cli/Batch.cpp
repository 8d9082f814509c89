#include "Batch.h"

#include "Errors.h"
#include "FileConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <chrono>
#include <exception>
#include <numeric>
#include <sys/ioctl.h>
#include <vector>

namespace pelmaro::cli {

namespace {

struct Outcome {
    QStringList written;
    QString error; // empty: converted
};

QString absolutePathOf(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The refusal of each file that would overwrite another file's output or
// another input; empty for the others.
std::vector<QString> collisions(const QStringList& files, const ConvertOptions& options) {
    QHash<QString, qsizetype> inputs;
    for (qsizetype i = 0; i < files.size(); ++i)
        inputs.insert(absolutePathOf(files[i]), i);
    QHash<QString, qsizetype> outputs;
    QHash<QString, qsizetype> identifiers; // of C headers, which one firmware may include together
    std::vector<QString> refusals(static_cast<std::size_t>(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString output = outputPathOf(files[i], options);
        const QString key = absolutePathOf(output);
        const auto input = inputs.constFind(key);
        const auto earlier = outputs.constFind(key);
        // Replacing its own source is fine: the source is read whole first.
        if (input != inputs.cend() && key != absolutePathOf(files[i]))
            refusals[i] =
                QStringLiteral("would overwrite \"%1\", an input of this run").arg(output);
        else if (earlier != outputs.cend())
            refusals[i] = QStringLiteral("would overwrite \"%1\", the output of \"%2\"")
                              .arg(output, files[*earlier]);
        else
            outputs.insert(key, i);
        if (!refusals[i].isEmpty() || options.format != PictureFormat::C)
            continue;
        const QString identifier = cIdentifierOf(files[i], options);
        const auto taken = identifiers.constFind(identifier);
        if (taken != identifiers.cend())
            refusals[i] = QStringLiteral("would reuse the identifier \"%1\" of \"%2\"")
                              .arg(identifier, files[*taken]);
        else
            identifiers.insert(identifier, i);
    }
    return refusals;
}

Outcome convertOne(const QString& file, const ConvertOptions& options) {
    Outcome outcome;
    try {
        convertFile(file, options, outcome.written);
    } catch (...) {
        outcome.error = errorMessageOf(std::current_exception());
    }
    return outcome;
}

void put(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// The progress line, redrawn in place; long names are shortened from the left
// so that the line never wraps, which "\r" could not undo.
class ProgressLine {
public:
    ProgressLine(std::FILE* stream, bool shown, qsizetype total)
        : stream_(stream), shown_(shown), total_(total) {}

    void show(qsizetype done, const QString& file) {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && done < total_ && now - lastDrawn_ < std::chrono::milliseconds(50))
            return;
        lastDrawn_ = now;
        const QString counter = QStringLiteral("[%1/%2] ").arg(done).arg(total_);
        QString name = file;
        const qsizetype room = terminalWidth() - 1 - counter.size();
        if (room > 3 && name.size() > room)
            name = QStringLiteral("...") + name.right(room - 3);
        put(stream_, "\r" + (counter + name).toLocal8Bit() + "\033[K");
        std::fflush(stream_);
        drawn_ = true;
    }

    void clear() {
        if (!drawn_)
            return;
        put(stream_, "\r\033[K");
        std::fflush(stream_);
        drawn_ = false;
    }

private:
    int terminalWidth() const {
        winsize size{};
        if (::ioctl(fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return size.ws_col;
        return 80;
    }

    std::FILE* stream_;
    bool shown_;
    qsizetype total_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

} // namespace

int runBatch(const QStringList& files, const ConvertOptions& options, const BatchStreams& streams) {
    const std::vector<QString> refusals = collisions(files, options);
    if (!options.outputFolder.isEmpty())
        QDir().mkpath(options.outputFolder); // a failure shows as each file's write error

    // The pool's threads keep their buffers from one file to the next.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(options.jobs, 1));
    std::vector<qsizetype> indices(refusals.size());
    std::iota(indices.begin(), indices.end(), 0);
    const QFuture<Outcome> outcomes = QtConcurrent::mapped(&pool, indices, [&](qsizetype i) {
        return refusals[i].isEmpty() ? convertOne(files[i], options) : Outcome{{}, refusals[i]};
    });

    // Reports leave in the order of the files, whichever job ends first.
    ProgressLine progress(streams.err, streams.progress, files.size());
    bool anyFailed = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Outcome outcome = outcomes.resultAt(i);
        if (options.verbose) {
            for (const QString& output : outcome.written)
                put(streams.out, QFile::encodeName(output) + '\n');
            std::fflush(streams.out);
        }
        if (!outcome.error.isEmpty()) {
            anyFailed = true;
            progress.clear();
            put(streams.err, QStringLiteral("pelmaro-convert: %1: %2\n")
                                 .arg(files[i], outcome.error)
                                 .toLocal8Bit());
            std::fflush(streams.err);
        }
        progress.show(i + 1, files[i]);
    }
    progress.clear();
    return anyFailed ? 1 : 0;
}

} // namespace pelmaro::cli
