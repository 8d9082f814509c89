#include "Batch.h"

#include "DepFile.h"
#include "Errors.h"
#include "FileConversion.h"
#include "Plan.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmaro::cli {

namespace {

struct Outcome {
    QStringList written;
    std::optional<FlashCost> cost;
    QString error; // empty: converted
};

Outcome convertOne(const InputPlan& plan, const ConvertOptions& options) {
    if (!plan.refusal.isEmpty())
        return {{}, {}, plan.refusal};
    try {
        const std::optional<FlashCost> cost = convertFile(plan, options);
        return {plan.outputs, cost, {}};
    } catch (...) {
        return {{}, {}, QString::fromStdString(errorMessageOf(std::current_exception()))};
    }
}

// The outcomes of the plans, converted by `jobs` threads that each take the
// next plan not yet taken; take() waits for the outcome of one plan, so that
// reports leave in the order of the files, whichever job ends first. The
// threads keep their buffers from one file to the next.
class Conversions {
public:
    Conversions(const std::vector<InputPlan>& plans, const ConvertOptions& options, int jobs)
        : plans_(plans), options_(options), outcomes_(plans.size()) {
        const std::size_t count = std::min<std::size_t>(std::max(jobs, 1), plans.size());
        try {
            for (std::size_t i = 0; i < count; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those started do the work, or,
            // without any, take() converts each plan itself.
        }
    }

    ~Conversions() {
        next_ = plans_.size(); // nothing more is taken
        for (std::thread& worker : workers_)
            worker.join();
    }

    Conversions(const Conversions&) = delete;
    Conversions& operator=(const Conversions&) = delete;

    Outcome take(std::size_t i) {
        if (workers_.empty())
            return convertOne(plans_[i], options_);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return outcomes_[i].has_value(); });
        return std::move(*outcomes_[i]);
    }

private:
    void work() {
        for (std::size_t i = next_++; i < plans_.size(); i = next_++) {
            Outcome outcome = convertOne(plans_[i], options_);
            {
                const std::lock_guard lock(mutex_);
                outcomes_[i] = std::move(outcome);
            }
            done_.notify_all();
        }
    }

    const std::vector<InputPlan>& plans_;
    const ConvertOptions& options_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
};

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

// The bytes each RAW file or C output puts into flash, then their sum.
QByteArray flashCostLines(const std::vector<FlashCost>& costs) {
    QByteArray lines;
    std::size_t total = 0;
    for (const FlashCost& cost : costs) {
        QString parts = QStringLiteral("%1 pixels + %2 mask").arg(cost.pixels).arg(cost.mask);
        if (cost.cOutput)
            parts += QStringLiteral(" + %1 descriptor + %2 padding")
                         .arg(cost.descriptor)
                         .arg(cost.padding);
        lines += QFile::encodeName(cost.output) +
                 QStringLiteral(": %1 bytes of flash (%2)\n").arg(cost.total()).arg(parts).toUtf8();
        total += cost.total();
    }
    return lines + QStringLiteral("total: %1 bytes of flash\n").arg(total).toUtf8();
}

} // namespace

int runBatch(const QStringList& files, const ConvertOptions& options, const BatchStreams& streams) {
    if (!options.outputFolder.isEmpty())
        QDir().mkpath(options.outputFolder); // a failure shows as each file's write error
    const std::vector<InputPlan> plans = planCall(files, options);
    if (!options.depFile.isEmpty()) {
        // The dependency file never replaces a file that the call reads or writes.
        const QString met = fileOfPlans(plans, options.depFile);
        if (!met.isEmpty()) {
            put(streams.err, QStringLiteral("pelmaro-convert: --depfile %1: would replace \"%2\", "
                                            "a file of this run\n")
                                 .arg(options.depFile, met)
                                 .toLocal8Bit());
            return 2;
        }
        // A dependency file is there only after a successful run.
        QFile::remove(options.depFile);
    }

    Conversions conversions(plans, options, options.jobs);

    // Reports leave in the order of the files, whichever job ends first.
    ProgressLine progress(streams.err, streams.progress, files.size());
    bool anyFailed = false;
    std::vector<FlashCost> costs;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Outcome outcome = conversions.take(static_cast<std::size_t>(i));
        if (options.verbose) {
            for (const QString& output : outcome.written)
                put(streams.out, QFile::encodeName(output) + '\n');
            std::fflush(streams.out);
            if (outcome.cost)
                costs.push_back(*outcome.cost);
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
    if (!anyFailed && !options.depFile.isEmpty()) {
        try {
            writeDependencyFile(plans, options.depFile);
        } catch (...) {
            anyFailed = true;
            put(streams.err, QStringLiteral("pelmaro-convert: %1: %2\n")
                                 .arg(options.depFile, QString::fromStdString(errorMessageOf(std::current_exception())))
                                 .toLocal8Bit());
        }
    }
    if (!costs.empty())
        put(streams.out, flashCostLines(costs));
    std::fflush(streams.out);
    return anyFailed ? 1 : 0;
}

int printPlannedNames(const QStringList& files, const ConvertOptions& options,
                      const BatchStreams& streams) {
    const std::vector<InputPlan> plans = planCall(files, options);
    bool anyRefused = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const InputPlan& plan = plans[std::size_t(i)];
        if (!plan.refusal.isEmpty()) {
            anyRefused = true;
            put(streams.err, QStringLiteral("pelmaro-convert: %1: %2\n")
                                 .arg(files[i], plan.refusal)
                                 .toLocal8Bit());
            continue;
        }
        QByteArray line = QFile::encodeName(files[i]) + '\t';
        if (isCFormat(options.format))
            line += cIdentifierOf(files[i], options).toUtf8();
        line += '\t' + QFile::encodeName(plan.maskFile);
        for (const QString& output : plan.outputs)
            line += '\t' + QFile::encodeName(output);
        put(streams.out, line + '\n');
    }
    std::fflush(streams.out);
    std::fflush(streams.err);
    return anyRefused ? 1 : 0;
}

} // namespace pelmaro::cli
